#include "link/Comm.h"

#include "link/Frame.h"

#include <cstring>

namespace {

// Marks the one transaction in progress for as long as it waits.
struct BusyScope {
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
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

}  // namespace

TComm::TComm(QObject* parent) : QObject(parent), port_(makeSerialPort()), factory_(&makeSerialPort)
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
    if (busy_ || !port) return;
    if (port_) port_->close();
    port_ = std::move(port);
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
    return factory_ ? factory_() : makeSerialPort();
}

void TComm::Open()
{
    // Closing the port under a waiting transaction would pull it away from the wait
    // (a handler running inside the wait may call us): leave it alone then.
    if (busy_) return;
    port_->close();
    if (Com <= 0 && Device.isEmpty()) return;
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

void TComm::Send(const QByteArray& payload)
{
    Send(reinterpret_cast<const uint8_t*>(payload.constData()), int(payload.size()));
}

// One transaction at a time. Waiting lets the event loop run, so a timer tick or an input
// handler may call Send again while we wait for the unit. Such a call is dropped: it
// writes nothing, reads nothing, and leaves State, EmpfAnz and the receive buffer as the
// waiting transaction will leave them. Callers that must not lose a command keep to one
// transaction at a time themselves (busy flags, stopped timers).
void TComm::Send(const uint8_t* payload, int len)
{
    if (busy_) return;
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
    BusyScope scope(busy_);
    QByteArray p(reinterpret_cast<const char*>(payload), len);
    tx_ = frame::build(p);
    State = Sending;
    if (payload[0] < 0x80)
        plainCommand();
    else
        dataRequest();
}

void TComm::plainCommand()
{
    for (int round = 0; round < Repeat + 1; ++round) {
        port_->clearInput();
        port_->write(tx_);
        const qint64 deadline = port_->nowMs() + AnswerWindowMs;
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
            if (b == frame::Ack) {
                State = Acknowledged;
                return;
            }
            if (b == frame::Nak) {
                State = Refused;
                return;
            }
        }
    }
    State = TimedOut;
}

void TComm::dataRequest()
{
    port_->clearInput();
    port_->write(tx_);
    qint64 deadline = port_->nowMs() + AnswerWindowMs;
    int pos = 0;
    bool escaped = false;
    unsigned sum = 1;  // an end byte before any start byte fails
    int received = 0;
    bool started = false;
    int stored = 0;  // bytes stored since the start byte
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
            port_->waitForInput(int(deadline - port_->nowMs()) + 1);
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
            overflow = false;
        } else if (d == frame::AnswerEnd) {
            // No start byte, nothing after it (not even a checksum), or more than fits:
            // a bad answer, whatever its sum.
            if (!started || stored == 0 || overflow || sum % 256 != 0) {
                State = Refused;
                EmpfAnz = 0;
                emptyRx();
            } else {
                EmpfAnz = pos - 1;
                State = Answered;
            }
            return;
        } else if (d == frame::Nak) {
            State = Refused;
            return;
        } else if (d == frame::Ack) {
            State = Acknowledged;
            return;
        } else if (d == frame::Escape) {
            escaped = true;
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
}

void TComm::emptyRx()
{
    std::memset(rx_, 0, sizeof rx_);
}
