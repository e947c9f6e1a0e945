/*
 * Carries out the composite jobs on the unit: asking for a card, verified card writes, block
 * preparation, memory and preset-area writes, and sending a record to the processing chain. Each
 * job sends single commands through the gate, usually with SendUntil, and then reads comm()'s
 * State, EmpfAnz and rxBuffer. Every check therefore depends on the state the call just before it
 * left behind. Failures reach the user through unitError and come back as 1, or as 0 from
 * QueryCardPresent. Progress goes to the UI's wait bar, which the writes and the activation hide
 * again on failure.
 */
#include "presets/UnitOperations.h"

#include "link/UnitTexts.h"
#include "link/BlockPreparation.h"
#include "link/Comm.h"
#include "link/Commands.h"
#include "link/WaitWithEvents.h"
#include "link/LinkGate.h"
#include "link/LinkLost.h"
#include "link/UnitSession.h"


namespace qor {

UnitOperations::UnitOperations(LinkGate& gate, PresetMemory& memory, TransferUi& ui, QObject* parent)
    : QObject(parent), gate_(gate), memory_(memory), ui_(ui)
{
}

TComm& UnitOperations::comm() const { return gate_.comm(); }

void UnitOperations::waitMs(int ms)
{
    waitWithEvents(ms);
}

int UnitOperations::QueryCardPresent()
{
    // A valid reply is exactly one answered byte. A missing reply or one of any other length shows
    // a communication box and returns 0, the same value as "no card".
    SendUntil(gate_, Cmd::single(Cmd::CardPresent), Cmd::CardPresentTries, TComm::Answered);
    if (comm().State == TComm::Answered && comm().EmpfAnz == 1)
        return comm().rxBuffer()[0];
    unitError(unittext::communicationProblem());
    return 0;
}

void UnitOperations::unitError(const QString& text)
{
    // An empty text from failureText shows no box at all.
    const QString said = failureText(comm(), text);
    if (!said.isEmpty())
        ui_.Error(said);
}

int UnitOperations::WriteCardVerified(const QByteArray& frame)
{
    // Frame layout: byte 0 command, bytes 1–2 address high then low, byte 3 the count N, then N
    // data bytes. For example, bytes 0x01, 0x20 and 0x05 give address 0x0120 and n = 5. A frame
    // shorter than 4 bytes fails without sending anything.
    if (frame.size() < 4) return 1;
    const uint16_t address = static_cast<uint16_t>((uint8_t(frame[1]) << 8) | uint8_t(frame[2]));
    const int n = uint8_t(frame[3]);
    // When the frame holds fewer than N data bytes, mid returns fewer bytes, so data.size() == n
    // never holds and the write fails after every round.
    const QByteArray data = frame.mid(4, n);
    const QByteArray readBack = Cmd::smartCardRead(address);
    // Each round writes the frame once and then reads it back up to 10 times. That makes at most 4
    // writes and 40 reads before the write reports failure.
    for (int round = 0; round < 4; ++round) {
        gate_.SendCommand(frame);
        for (int r = 0; r < 10; ++r) {
            SendUntil(gate_, readBack, Cmd::SmartCardReadTries, TComm::Answered);
            if (comm().State != TComm::Answered)
                continue;
            // Every answered read whose length is not 16 shows an error box, and it is still
            // compared when it holds at least n bytes.
            if (comm().EmpfAnz != 16)
                unitError(unittext::errorReadingFromQor());
            // A short answer never counts as the data read back.
            if (comm().EmpfAnz >= n && data.size() == n
                && std::equal(data.begin(), data.end(), reinterpret_cast<const char*>(comm().rxBuffer())))
                return 0;
        }
    }
    return 1;
}

int UnitOperations::PrepareBlockAndWait(uint8_t block)
{
    // A closed gate sends nothing and reports no success.
    if (!gate_.connected) {
        unitError(unittext::transmissionError());
        return 1;
    }
    // prepareBlock sends the preparation, pauses prepareWaitMs through the event loop, and then
    // polls the busy address up to 80 times, letting events through between polls.
    BlockPreparation prep;
    prep.block = block;
    prep.tries = Cmd::PrepareBlockTries;
    prep.pauseMs = prepareWaitMs;
    prep.pause = [this](int ms) { waitMs(ms); };
    prep.pollAddress = Cmd::BusyPollAddress;
    prep.wait.polls = 80;
    prep.wait.between = [this] { ui_.processEvents(); };
    switch (prepareBlock(comm(), prep)) {
    case Readiness::Ready:
        return 0;
    case Readiness::Refused:
    case Readiness::LineLost:
        // A lost line is told as the loss, once.
        unitError(unittext::transmissionError());
        return 1;
    // This covers never-ready and any other outcome: no box here, so only SaveToUnit reports it,
    // after it has written anyway.
    default:
        // Never ready: the save goes on and says so at its end.
        return 1;
    }
}

int UnitOperations::WriteUnitMemory(uint32_t address, const uint8_t* data, int length)
{
    // For example, length 25 sends frames at offsets 0, 10 and 20 carrying 10, 10 and 5 bytes.
    // Length 0 sends nothing and returns 0. The bar is hidden on both paths.
    for (int sent = 0; sent < length; sent += 10) {
        const int n = std::min(10, length - sent);
        SendUntil(gate_, Cmd::memWrite(address + static_cast<uint32_t>(sent), data + sent, n), Cmd::MemWriteTries,
                  TComm::Acknowledged);
        if (comm().State != TComm::Acknowledged) {
            ui_.progressHide();
            return 1;
        }
    }
    ui_.progressHide();
    return 0;
}

int UnitOperations::WritePresetArea(uint32_t address)
{
    // The checksums are recomputed first, so the bytes written carry checksums that match the
    // current image.
    UpdateChecksums(memory_);
    uint32_t at = address;
    ui_.progressShow(QString(), InternalPresets);
    for (int i = 0; i < InternalPresets; ++i) {
        ui_.progressPosition(i + 1);
        const uint8_t* record = memory_.presets[i].bytes.data();
        // `at` advances by the bytes actually sent, so the records lie back to back from
        // `address`, each split into 10-byte frames.
        for (int off = 0; off < PresetRecord::Size; off += 10) {
            const int n = std::min(10, PresetRecord::Size - off);
            SendUntil(gate_, Cmd::memWrite(at, record + off, n), Cmd::MemWriteTries, TComm::Acknowledged);
            if (comm().State != TComm::Acknowledged) {
                ui_.progressHide();
                return 1;
            }
            at += static_cast<uint32_t>(n);
        }
    }
    // Full, until the caller empties it.
    ui_.progressShow(QString(), 100);
    ui_.progressPosition(100);
    return 0;
}

int UnitOperations::ActivatePreset()
{
    // Nothing is selected: there is no preset to send.
    const int current = memory_.currentPreset;
    // Sending nothing still returns 0, so callers treat it as success.
    if (current < 0 || current >= ImageRecords)
        return 0;
    return ActivateRecord(memory_.presets[current]);
}

int UnitOperations::ActivateRecord(const PresetRecord& r)
{
    ui_.progressShow(QString(), 100);
    ui_.progressPosition(1);
    // Each frame keeps its own tries; one the unit leaves unanswered through all of them
    // (silent unit, line gone) ends the activation: the rest would only pile up time-outs
    // while the panel claimed a preset the unit never got. A refusal is an answer.
    bool failed = false;
    // Both counters describe only the latest activation.
    activationRefusals_ = 0;
    activationReached_ = false;
    // A time-out or lost line counts as a failure only while the gate is connected. A refusal
    // counts as reaching the unit and is tallied, but it does not stop the activation.
    auto heard = [&] {
        if (comm().State == TComm::Acknowledged || comm().State == TComm::Refused)
            activationReached_ = true;
        if (!failed && gate_.connected && (comm().State == TComm::TimedOut || comm().lost()))
            failed = true;
        if (!failed && gate_.connected && comm().State == TComm::Refused)
            ++activationRefusals_;
        return !failed;
    };
    auto param = [&](int block, int slot, uint32_t word) {
        if (failed) return;
        gate_.SendModuleParam(block, slot, word);
        heard();
    };
    auto place = [&](uint32_t word) {
        if (failed) return;
        gate_.SendModulePlace(word);
        heard();
    };
    for (uint32_t v = 0x40000004; v <= 0x40000008; ++v) param(3, 0, v);
    for (int i = 0; i < 10; ++i) place(Cmd::FixedPlacementWord);
    ui_.progressShow(QString(), 14);
    for (int j = 0; j < PresetRecord::ChainSlots && !failed; ++j) {
        ui_.progressPosition(j + 1);
        auto placed = [&](int block, int wordIndex) {
            place(Cmd::placementWord(block, j));
            param(block, j, r.moduleWord(wordIndex));
        };
        // Most modules get a placement and then a parameter word. Delay, reverb and limiter get a
        // parameter only, input goes through inputSet, and unknown chain values send nothing.
        switch (r.chain(j)) {
        case ModExpander: placed(26, 6); break;
        case ModCompressor: placed(26, 7); break;
        case ModSub: placed(31, 0); break;
        case ModPhase: placed(30, 9); break;
        case ModAgc: placed(28, 5); break;
        case ModDeesser: placed(27, 8); break;
        case ModDelay: param(32, 14, r.moduleWord(10)); break;
        case ModReverb: param(29, 15, r.moduleWord(11)); break;
        case ModInput:
            gate_.SendCommand(Cmd::inputSet(r.inputWord()));
            heard();
            break;
        case ModEq1: placed(25, 1); break;
        case ModEq2: placed(25, 2); break;
        case ModEq3: placed(25, 3); break;
        case ModEq4: placed(25, 4); break;
        case ModLimiter: param(20, 16, r.moduleWord(19)); break;
        default: break;
        }
    }
    if (failed) {
        ui_.progressHide();
        unitError(unittext::communicationProblem());
        return 1;
    }
    // The closing frames change nothing the panel shows; one left unacknowledged is only counted.
    auto closing = [&] {
        if (gate_.connected && comm().State != TComm::Acknowledged)
            ++activationRefusals_;
    };
    // A keep-alive frame goes out before the version query.
    Timer1Timer();
    SendUntil(gate_, Cmd::single(Cmd::GetVersion), Cmd::GetVersionTries, TComm::Answered);
    const uint8_t* rx = comm().rxBuffer();
    // The version is the first two reply bytes, high byte first. Bytes 0x02, 0x10 give 0x210 and
    // take the single ActivationEnd frame; 0x02, 0x0F give 0x20F and take the five parameter
    // frames instead.
    if (comm().State == TComm::Answered && rx[0] * 256 + rx[1] >= 0x210) {
        gate_.SendCommand(Cmd::single(Cmd::ActivationEnd));
        closing();
    } else {
        for (uint32_t v = 4; v <= 8; ++v) {
            gate_.SendModuleParam(3, 0, v);
            closing();
        }
    }
    // Closing frames that go unacknowledged never make this fail; they only raise
    // activationRefusals.
    ui_.progressHide();
    return 0;
}

void UnitOperations::Timer1Timer()
{
    gate_.keepAlive.sendWithinAction();
}

void UnitOperations::WaitCardWriteCycle(uint16_t address)
{
    // The card answers a read again once its write cycle has ended; read the piece just
    // written rather than writing anywhere outside the card's preset data.
    const QByteArray read = Cmd::smartCardRead(address);
    // Up to 10 reads. The function returns silently whether or not the card ever answered.
    for (int i = 0; i < 10; ++i) {
        gate_.SendCommand(read);
        if (comm().State == TComm::Answered)
            return;
    }
}

} // namespace qor
