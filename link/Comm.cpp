#include "link/Comm.h"

#include "link/Frame.h"
#include "link/LineTiming.h"
#include "link/TokenRule.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

// Marks the one transaction in progress for as long as it waits.
struct WaitScope {
    explicit WaitScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~WaitScope() { flag_ = false; }
    bool& flag_;
};

int baudOf(BR b)
{
    switch (b) {
    case BR9600: return 9600;
    case BR38400: return 38400;
    case BR19200: break;
    }
    return 19200;
}

// Data bytes of the answers whose length the request fixes: memory and card reads carry 16,
// the version, permissions and active preset 2, the card test 1. -1: not known.
int answerDataBytes(uint8_t code)
{
    switch (code) {
    case 0xB0:  // memory read
    case 0xB7:  // smart-card read
        return 16;
    case 0xF1:  // version
    case 0xF3:  // permissions
    case 0xF4:  // active preset
        return 2;
    case 0xB6:  // card present
        return 1;
    default:
        return -1;
    }
}

}  // namespace

TComm::TComm(QObject* parent) : QObject(parent), port_(makeDevicePort()), factory_(&makeDevicePort)
{
    connect(port_.get(), &Port::deviceGone, this, &TComm::markLost);
}

TComm::~TComm()
{
    if (port_) port_->close();
}

bool TComm::isOpen() const
{
    return port_ && port_->isOpen();
}

void TComm::setPort(std::unique_ptr<Port> port)
{
    if (waiting_ || !port) return;
    if (port_) port_->close();
    port_ = std::move(port);
    unsettled_ = false;
    connect(port_.get(), &Port::deviceGone, this, &TComm::markLost);
}

void TComm::markLost()
{
    if (lost_) return;
    lost_ = true;
    lossReported_ = false;
    emit linkLost();
}

bool TComm::checkLost()
{
    if (port_->gone()) markLost();
    return lost_;
}

bool TComm::takeLossReport()
{
    if (!lost_ || lossReported_) return false;
    lossReported_ = true;
    return true;
}

void TComm::setPortFactory(PortFactory factory)
{
    factory_ = std::move(factory);
}

std::unique_ptr<Port> TComm::newPort() const
{
    return factory_ ? factory_() : makeDevicePort();
}

void TComm::Open()
{
    // Closing the port under a waiting transaction would pull it away from the wait
    // (a handler running inside the wait may call us): leave it alone then.
    if (waiting_) return;
    port_->close();
    if (Com <= 0 && Device.isEmpty()) return;
    // Whatever a device answered late, a freshly opened port starts with an empty line.
    unsettled_ = false;
    if (!port_->open(deviceName())) {
        State = OpenFailed;
        return;
    }
    lost_ = false;
    // Line settings the device refuses are not fatal: the unit's silence shows up later
    // as time-outs.
    port_->configure(baudOf(Baudrate));
    port_->write(QByteArrayLiteral("Start"));
}

QString TComm::deviceName() const
{
    return Device.isEmpty() ? portDevice(Com) : Device;
}

QString TComm::portLabel() const
{
    return Device.isEmpty() ? QStringLiteral("COM%1").arg(Com) : Device;
}

int TComm::ReadByte()
{
    return port_->readByte();
}

void TComm::Send(const QByteArray& payload, CallSite where)
{
    Send(reinterpret_cast<const uint8_t*>(payload.constData()), int(payload.size()), where);
}

// Only the holder of the session token sends, so a timer tick or an input handler that runs
// while a transaction waits finds the token taken and starts nothing. A call that comes in
// anyway (code that joined the waiting action) is dropped: it writes nothing, reads nothing,
// and leaves State, EmpfAnz and the receive buffer as the waiting transaction will leave them.
void TComm::Send(const uint8_t* payload, int len, CallSite where)
{
    if (actions_ == 0) {
        tokenrule::report(where, payload && len > 0 ? payload[0] : 0);
        State = NotSent;
        EmpfAnz = 0;
        return;
    }
    if (waiting_) return;
    if (lost_) {
        // The device is gone: nothing to retry until it is opened again.
        State = OpenFailed;
        EmpfAnz = 0;
        return;
    }
    if (!payload || len < 1 || len > MaxPayload) {
        // Nothing sensible to put on the line; report it as no answer.
        State = TimedOut;
        EmpfAnz = 0;
        return;
    }
    WaitScope scope(waiting_);
    QByteArray p(reinterpret_cast<const char*>(payload), len);
    tx_ = frame::build(p);
    State = Sending;
    if (payload[0] < 0x80)
        plainCommand();
    else
        dataRequest();
}

// An acknowledgement is one byte that names no frame. One that comes after its window (the
// unit was busy) would be taken for the answer to the next frame written, and that frame's
// for the one after: a transfer could end "acknowledged" while its last frames were never
// answered. Discarding input before a write does not help when the late byte comes after the
// discard. So, whenever the line may still carry an answer to an earlier frame (a round went
// unanswered, a success needed a repeat, an answer came garbled), the next frame waits until
// the line has been quiet for a guard time, discarding all that comes meanwhile.
void TComm::markUnsettled(bool afterFailure)
{
    unsettled_ = true;
    unsettledByFailure_ = afterFailure;
    unsettledAtMs_ = port_->nowMs();
}

// False when the device went away meanwhile.
bool TComm::awaitQuietLine()
{
    unsettled_ = false;
    const qint64 limit = port_->nowMs() + linetiming::QuietLimitMs;
    qint64 quietSince = unsettledAtMs_;
    for (;;) {
        if (checkLost()) return false;
        bool heard = false;
        while (port_->readByte() >= 0) heard = true;
        const qint64 now = port_->nowMs();
        if (heard) quietSince = now;
        const qint64 until = std::min(quietSince + linetiming::QuietGuardMs, limit);
        if (now >= until) return true;
        port_->waitForInput(int(until - now));
    }
}

// Writes the frame once the line is settled. The answer window counts from when the frame
// has left the wire, not from the write call: a long frame spends part of it on the wire.
// `settled` is set when the line had to settle after a failed round: an answer that then
// comes may be a late one to an earlier, identical frame (a caller's retry), with this
// frame's own still to come. The frame after that waits for a quiet line once more, and
// there it ends: transactions then go at full speed again.
bool TComm::writeFrame(qint64* deadline, bool* settled)
{
    if (unsettled_) {
        if (unsettledByFailure_) *settled = true;
        if (!awaitQuietLine()) return false;
    }
    port_->clearInput();
    port_->write(tx_);
    ++counters_.framesSent;
    if (tx_ == lastUnanswered_)
        ++counters_.repeats;
    *deadline = port_->nowMs() + linetiming::wireMs(tx_.size(), baudOf(Baudrate)) + AnswerWindowMs;
    return true;
}

// Bytes of the answer still to come, once it has started with `stored` data and checksum
// bytes in, `escapes` of which came escaped; 0 when its length is not known. The missing bytes
// and the end byte at the least, plus as many escape bytes as the answer's share so far makes
// likely, but no more than two: a wrong guess then costs at most a millisecond.
int TComm::restOfAnswer(int stored, int escapes) const
{
    const int data = tx_.size() > 1 ? answerDataBytes(uint8_t(tx_[1])) : -1;
    if (data < 0) return 0;
    const int missing = std::max(0, data + 1 - stored);
    const int likelyEscapes = stored > 0 ? std::min(2, missing * escapes / stored) : 0;
    return missing + likelyEscapes + 1;
}

void TComm::plainCommand()
{
    bool settled = false;
    for (int round = 0; round < Repeat + 1; ++round) {
        qint64 deadline = 0;
        if (!writeFrame(&deadline, &settled)) {
            State = OpenFailed;
            return;
        }
        while (port_->nowMs() <= deadline) {
            if (checkLost()) {
                State = OpenFailed;
                return;
            }
            const int b = port_->readByte();
            if (b < 0) {
                port_->waitForInput(int(deadline - port_->nowMs()) + 1);
                continue;
            }
            if (b == frame::Ack || b == frame::Nak) {
                State = b == frame::Ack ? Acknowledged : Refused;
                heardUnit();
                // The byte may be an earlier round's; then this round's is still to come.
                if (settled) markUnsettled(false);
                return;
            }
        }
        // Unanswered, perhaps only for now.
        markUnsettled();
        lastUnanswered_ = tx_;
    }
    State = TimedOut;
    ++counters_.timeouts;
}

void TComm::dataRequest()
{
    qint64 deadline = 0;
    bool settled = false;
    if (!writeFrame(&deadline, &settled)) {
        emptyRx();
        State = OpenFailed;
        EmpfAnz = 0;
        return;
    }
    int pos = 0;
    bool escaped = false;
    unsigned sum = 1;  // an end byte before any start byte fails
    int received = 0;
    bool started = false;
    int stored = 0;  // bytes stored since the start byte
    int escapes = 0;  // escape bytes since the start byte
    bool overflow = false;

    while (port_->nowMs() <= deadline) {
        if (checkLost()) {
            emptyRx();
            State = OpenFailed;
            EmpfAnz = 0;
            return;
        }
        const int b = port_->readByte();
        if (b < 0) {
            const int left = int(deadline - port_->nowMs()) + 1;
            // Once the answer has started, wake when the rest can be there, not per byte.
            const int rest = started ? restOfAnswer(stored, escapes) : 0;
            if (rest >= 3)
                port_->waitForBytes(rest, left);
            else
                port_->waitForInput(left);
            continue;
        }
        if (received < MaxExtendingBytes) {
            ++received;
            deadline += ByteExtensionMs;
        }
        const uint8_t d = uint8_t(b);
        if (d == frame::AnswerStart) {
            pos = 0;
            escaped = false;
            sum = 0;
            started = true;
            stored = 0;
            escapes = 0;
            overflow = false;
        } else if (d == frame::AnswerEnd) {
            // No start byte, nothing after it (not even a checksum), or more than fits:
            // a bad answer, whatever its sum.
            if (!started || stored == 0 || overflow || sum % 256 != 0) {
                State = Refused;
                EmpfAnz = 0;
                emptyRx();
                // Part of some other answer, perhaps, with more of it to come.
                markUnsettled();
            } else {
                EmpfAnz = pos - 1;
                State = Answered;
                heardUnit();
                if (settled) markUnsettled(false);
            }
            return;
        } else if (d == frame::Nak) {
            State = Refused;
            heardUnit();
            if (started)
                markUnsettled();
            else if (settled)
                markUnsettled(false);
            return;
        } else if (d == frame::Ack) {
            // An acknowledgement answers no data request: a late one of an earlier frame.
            State = Acknowledged;
            markUnsettled();
            return;
        } else if (d == frame::Escape) {
            escaped = true;
            ++escapes;
        } else if (d >= 0x20) {
            uint8_t v = d;
            if (escaped) {
                v = uint8_t(d - 0x20);
                escaped = false;
            }
            if (pos >= RxStoredMax) {
                // More than fits: start over; the answer can no longer pass.
                pos = 0;
                sum += 10;
                overflow = true;
            }
            rx_[pos] = v;
            sum += v;
            ++pos;
            ++stored;
        }
        // other control bytes are line noise: skipped
    }
    emptyRx();
    State = TimedOut;
    EmpfAnz = 0;
    markUnsettled();
    lastUnanswered_ = tx_;
    ++counters_.timeouts;
}

void TComm::heardUnit()
{
    counters_.lastAnswerMs = QDateTime::currentMSecsSinceEpoch();
    lastUnanswered_.clear();
}

void TComm::emptyRx()
{
    std::memset(rx_, 0, sizeof rx_);
}
