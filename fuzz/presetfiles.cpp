// Arbitrary bytes as each preset file kind and as an incoming unit area: no crash, nothing
// read past the input, and every preset of the image valid afterwards.
#include "bench/QuietTransferUi.h"
#include "link/Comm.h"
#include "link/LinkGate.h"
#include "presets/IncomingArea.h"
#include "presets/PresetTransfers.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Silent, and no event delivery: the inputs go straight through the parsers.
class NullUi : public QuietTransferUi {
public:
    NullUi() : QuietTransferUi(false) {}
    void processEvents() override {}
};

void checkImage(const qor::PresetMemory& m)
{
    // Internal presets and the three card presets (the card slots' second halves travel as they are).
    for (int i = 0; i < qor::ImageRecords; ++i) {
        if (i >= qor::CardFirstRecord && (i - qor::CardFirstRecord) % 2) continue;
        // A record patched on the way in (limiter appended) keeps its old CRC until the next save
        // recomputes it, so the content is checked here, not the stale CRC.
        qor::PresetRecord copy = m.presets[i];
        std::fill(copy.bytes.begin() + qor::PresetRecord::CrcOffset, copy.bytes.end(), 0);
        const qor::PresetRecord unchecked = copy;
        if (qor::ValidatePreset(copy) != 0 || !(copy == unchecked)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "presetfiles";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    // An exact-size copy, so a read past the end is caught by the sanitizers.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int current = size ? static_cast<int>(data[0] % (qor::ImageRecords + 1)) - 1 : -1;

    TComm comm;
    LinkGate gate(comm); // closed: activation sends nothing
    NullUi ui;
    for (auto kind : {qor::PresetFileKind::AllPresets, qor::PresetFileKind::CardPresets,
                      qor::PresetFileKind::SinglePreset}) {
        qor::PresetMemory memory;
        memory.currentPreset = current;
        qor::UnitOperations ops(gate, memory, ui);
        qor::PresetTransfers transfers(ops);
        transfers.LoadFileData(bytes, kind);
        checkImage(memory);
    }

    // Incoming unit areas: header and area from the input, the rest zeros.
    qor::PresetMemory memory;
    qor::AreaHeader header;
    std::memcpy(header.bytes.data(), data, std::min<size_t>(size, qor::AreaHeader::Size));
    std::array<uint8_t, qor::InternalAreaBytes> area{};
    if (size > qor::AreaHeader::Size)
        std::memcpy(area.data(), data + qor::AreaHeader::Size, std::min<size_t>(size - qor::AreaHeader::Size, area.size()));
    qor::TakeOverIncomingArea(header, area, qor::UnitAreaMessages, memory, ui);
    std::array<uint8_t, qor::CardAreaBytes> card{};
    std::memcpy(card.data(), data, std::min<size_t>(size, card.size()));
    qor::ValidateCardArea(card);
    memory.setCardArea(card.data());
    checkImage(memory);
    return 0;
}
