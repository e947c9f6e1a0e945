// One frame answered: the named faults decide first (hang up, keep silent, refuse,
// corrupt, add noise, answer late), otherwise the unit answers; both are recorded.
#include "sim/SimulatorImpl.h"

#include <algorithm>

namespace qorsim {

namespace {

// Frame number `frame` (counted from 1) falls where silentAfter and silentFor keep quiet.
bool silentSpell(const Faults& f, int frame)
{
    // Example: silentAfter 3 with silentFor 2 answers frames 1-3, keeps quiet for 4 and 5, and
    // answers from 6 on. With silentFor -1, every frame after 3 goes unanswered. A silentAfter of
    // -1 turns the spell off.
    if (f.silentAfter < 0 || frame <= f.silentAfter)
        return false;
    return f.silentFor < 0 || frame <= f.silentAfter + f.silentFor;
}

}  // namespace

// A linear congruential generator on noiseSeed first picks a length of 1 to 6, then each byte from
// the list. sizeof allowed - 1 drops the string's terminating NUL, so the 18 listed bytes are the
// choices. The seed lives in Impl and start() does not reset it.
QByteArray Simulator::Impl::noiseBytes()
{
    // Bytes the program must ignore between frames: never a start, end,
    // acknowledgement, refusal or escape byte.
    static const char allowed[] = "\x00\x01\x07\x09\x0B\x0C\x0D\x11\x13\x1F !?~\x7F\x80\xAA\xFF";
    const auto next = [this] {
        noiseSeed = noiseSeed * 1103515245u + 12345u;
        return (noiseSeed >> 16) & 0x7FFF;
    };
    QByteArray out;
    const int n = 1 + int(next() % 6);
    for (int i = 0; i < n; ++i)
        out.append(allowed[next() % (sizeof allowed - 1)]);
    return out;
}

// Decides the whole reply and records every frame while holding the mutex. It calls
// options.onFrame, hangs up, waits out a delay and writes to the pty only after releasing the
// mutex, so none of these hold up the locked accessors.
void Simulator::Impl::onFrame(const InFrame& in)
{
    std::vector<Frame> callbacks;
    QByteArray wire;
    bool hangingUp = false;
    int replugMs = -1;
    int delayMs = 0;
    {
        std::lock_guard lock(mutex);
        // Counted before any fault is checked, bad frames included. With hangUpAfter 2, frames 1
        // and 2 are answered and frame 3 brings the hang-up.
        ++frames;
        replugMs = faults.replugAfterMs;
        if (!in.payload.isEmpty()) {
            // The delay is keyed on the first payload byte, the command code; an empty payload
            // gets none.
            const auto d = faults.answerDelayMs.find(uint8_t(in.payload[0]));
            if (d != faults.answerDelayMs.end())
                delayMs = d->second;
        }
        Frame f;
        f.direction = Frame::In;
        f.kind = Frame::Command;
        f.raw = in.raw;
        f.payload = in.payload;
        f.checksumOk = in.checksumOk;
        f.text = describePayload(in.payload);

        Reply reply;
        QString note;
        // Precedence: hang-up, then silence, then a bad checksum (refused), then refusing; only a
        // frame that passes all four reaches the unit.
        if (faults.hangUpAfter >= 0 && frames > faults.hangUpAfter) {
            note = QStringLiteral("hang-up");
            hangingUp = true;
            faults.hangUpAfter = -1;  // once: a unit plugged in again answers as usual
        } else if (faults.silent || silentSpell(faults, frames)) {
            note = QStringLiteral("silent");
        } else if (!in.checksumOk) {
            reply.kind = Reply::Refuse;
            note = QStringLiteral("bad checksum");
        } else if (faults.refuse) {
            reply.kind = Reply::Refuse;
            note = QStringLiteral("refusing");
        } else {
            reply = unit.handle(in.payload, &note);
        }
        if (!note.isEmpty())
            f.text += QStringLiteral(" (%1)").arg(note);
        record(f, &callbacks);

        // Noise goes only in front of a real reply and is recorded before it, so the transcript
        // keeps the order of the bytes on the wire.
        if (reply.kind != Reply::None && faults.noise) {
            Frame n;
            n.direction = Frame::Out;
            n.kind = Frame::Noise;
            n.raw = noiseBytes();
            n.text = QStringLiteral("noise");
            wire += n.raw;
            record(n, &callbacks);
        }
        Frame out;
        out.direction = Frame::Out;
        switch (reply.kind) {
        case Reply::None:
            break;
        case Reply::Ack:
            out.kind = Frame::Ack;
            out.raw = QByteArray(1, char(AckByte));
            out.text = QStringLiteral("ack");
            break;
        case Reply::Refuse:
            out.kind = Frame::Refusal;
            out.raw = QByteArray(1, char(RefuseByte));
            out.text = QStringLiteral("refuse");
            break;
        case Reply::Data:
            out.kind = Frame::Answer;
            out.payload = reply.data;
            out.raw = encodeAnswer(reply.data, faults.badChecksum);
            out.text = QStringLiteral("answer n=%1: %2").arg(reply.data.size()).arg(hex(reply.data));
            if (faults.badChecksum)
                out.text += QStringLiteral(" (bad checksum)");
            break;
        }
        if (reply.kind != Reply::None) {
            wire += out.raw;
            record(out, &callbacks);
        }
    }
    for (const Frame& f : callbacks)
        options.onFrame(f);
    // A hang-up leaves the reply at None, so nothing is written before the line closes.
    if (hangingUp) {
        hangUp(replugMs);
        return;
    }
    // If the wait is cut short, the answer is dropped and not sent.
    if (delayMs > 0 && !sleepUntil(nowNs() + int64_t(delayMs) * 1000000LL))
        return;
    if (!wire.isEmpty())
        send(wire);
}

// Copies the fault settings the unit acts on into the unit's own fields. busyLeft is clamped so
// that lowering busyPolls during a countdown takes effect at once: 5 left with busyPolls now 2
// leaves 2.
void Simulator::setFaults(const Faults& faults)
{
    std::lock_guard lock(d->mutex);
    d->faults = faults;
    d->unit.busyPolls = faults.busyPolls;
    d->unit.refuseWhileBusy = faults.refuseWhileBusy;
    d->unit.eraseOnPrepare = !faults.keepOnPrepare;
    d->unit.followActivations = !faults.fixedActivePreset;
    d->unit.busyLeft = std::min(d->unit.busyLeft, faults.busyPolls);
}

Faults Simulator::faults() const
{
    std::lock_guard lock(d->mutex);
    return d->faults;
}

}  // namespace qorsim
