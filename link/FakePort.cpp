/*
 * Simulates serial ports on a shared FakeLine. Writes are logged with the virtual time and passed
 * to the device's responder, and its bytes are queued with arrival times that follow the line's
 * pacing and the far end's backlog. Reads only see bytes whose arrival time has passed. Waits move
 * the line's clock forward instead of sleeping, and stop early at the next arrival or when the
 * duringWait hook yields input or an unplug. An unplug is noticed only at a write or a wait hook,
 * which closes the port and emits deviceGone.
 */
#include "link/FakePort.h"

#include "link/Frame.h"
#include "link/LineTiming.h"

#include <algorithm>

FakeDevice* FakeLine::find(const QString& device)
{
    auto it = devices.find(device);
    if (it != devices.end()) return &it->second;
    // Named devices win. With anyDevice set, every other name maps to the one shared fallback, so
    // all unknown names on such a line are the same device.
    return anyDevice ? &fallback : nullptr;
}

QList<QByteArray> FakeLine::payloads(const QString& device) const
{
    QList<QByteArray> out;
    for (const auto& w : writes) {
        if (!device.isEmpty() && w.device != device) continue;
        // Writes that frame::decode rejects, such as raw text or a bad checksum, are left out.
        if (auto p = frame::decode(w.bytes)) out.append(*p);
    }
    return out;
}

FakePort::FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}

std::unique_ptr<FakePort> FakePort::answering(std::function<QByteArray(const QByteArray&)> respond,
                                              std::shared_ptr<FakeLine>* lineOut)
{
    auto line = std::make_shared<FakeLine>();
    line->anyDevice = true;
    line->fallback.respond = std::move(respond);
    if (lineOut) *lineOut = line;
    return std::make_unique<FakePort>(line);
}

PortFactory FakePort::factory(std::shared_ptr<FakeLine> line)
{
    return [line] { return std::unique_ptr<Port>(new FakePort(line)); };
}

bool FakePort::open(const QString& device)
{
    // Closing first drops bytes queued from the previous device, even when the new open then
    // fails.
    close();
    FakeDevice* d = line_->find(device);
    if (!d || d->unplugged) {
        error_ = QStringLiteral("No such file or directory");
        return false;
    }
    if (d->busy) {
        error_ = QStringLiteral("Device or resource busy");
        return false;
    }
    device_ = device;
    open_ = true;
    gone_ = false;
    return true;
}

bool FakePort::checkGone()
{
    // A closed port only reports an earlier loss and never notices an unplug by itself.
    if (!open_) return gone_;
    FakeDevice* d = line_->find(device_);
    if (d && !d->unplugged) return false;
    close();
    gone_ = true;
    error_ = QStringLiteral("Input/output error");
    emit deviceGone();
    return true;
}

void FakePort::close()
{
    open_ = false;
    in_.clear();
}

bool FakePort::configure(int baud)
{
    if (!open_) return false;
    FakeDevice* d = line_->find(device_);
    if (d && d->refuseSettings) {
        error_ = QStringLiteral("Invalid argument");
        return false;
    }
    baud_ = baud;
    return true;
}

// Drops only bytes that have already arrived. Answers still in flight (arrival after nowUs)
// survive, so they can land after clearInput.
void FakePort::clearInput()
{
    while (!in_.empty() && in_.front().first <= line_->nowUs) in_.pop_front();
}

bool FakePort::write(const QByteArray& bytes)
{
    if (!open_ || checkGone()) return false;
    line_->writes.push_back({device_, bytes, line_->nowUs});
    FakeDevice* d = line_->find(device_);
    if (d && d->respond) {
        const QByteArray back = d->respond(bytes);
        // The answer starts once our bytes are on the wire and the far end is done with
        // the writes before, plus its delay.
        const qint64 onWire = line_->nowUs + qint64(line_->byteTimeUs) * bytes.size();
        // Example: at nowUs 1000 with byteTimeUs 100, a 5-byte write is on the wire at 1500. If
        // the device is busy until 2000, the answer starts there and its first byte arrives at
        // 2100.
        qint64 t = std::max(onWire, d->busyUntilUs);
        // The answer also starts after anything already queued, such as injected bytes, so
        // arrivals stay in time order for readByte.
        if (!in_.empty()) t = std::max(t, in_.back().first);
        if (d->answerDelayUs) t += d->answerDelayUs(bytes);
        for (char c : back) {
            t += line_->byteTimeUs;
            in_.emplace_back(t, uint8_t(c));
        }
        // Remembered so the answer to the next write cannot start before this one ends.
        d->busyUntilUs = t;
    }
    return true;
}

void FakePort::inject(const QByteArray& bytes)
{
    qint64 t = std::max(line_->nowUs, in_.empty() ? line_->nowUs : in_.back().first);
    for (char c : bytes) {
        t += line_->byteTimeUs;
        in_.emplace_back(t, uint8_t(c));
    }
}

int FakePort::readByte()
{
    if (!open_ || in_.empty() || in_.front().first > line_->nowUs) return -1;
    const uint8_t b = in_.front().second;
    in_.pop_front();
    return b;
}

qint64 FakePort::bytesAvailable() const
{
    if (!open_) return 0;
    return std::count_if(in_.begin(), in_.end(), [this](const auto& e) { return e.first <= line_->nowUs; });
}

bool FakePort::runWaitHook()
{
    if (!line_->duringWait || line_->inWaitHook) return false;
    line_->inWaitHook = true;
    line_->duringWait();
    line_->inWaitHook = false;
    return checkGone() || bytesAvailable() > 0;
}

void FakePort::waitForInput(int ms)
{
    ++line_->waits;
    if (bytesAvailable() > 0 || ms <= 0) return;
    if (runWaitHook()) return;
    qint64 until = line_->nowUs + qint64(ms) * 1000;
    // Stops at the next queued arrival, so one wait delivers the first byte in flight. With
    // nothing queued, the clock moves the full ms.
    if (open_ && !in_.empty()) until = std::min(until, in_.front().first);
    line_->nowUs = std::max(line_->nowUs, until);
}

void FakePort::waitForBytes(int count, int ms)
{
    ++line_->waits;
    if (bytesAvailable() > 0 || ms <= 0) return;
    if (runWaitHook()) return;
    // Asleep: arrivals meanwhile wake nobody. Like the real port, it wakes two bytes early
    // and waits for the rest as input.
    const qint64 byteUs = line_->byteTimeUs > 0 ? line_->byteTimeUs : linetiming::wireUs(1, baud_ > 0 ? baud_ : 19200);
    // Example: count 10 at byteTimeUs 1000 with ms 500 sleeps 8000 us. The sleep never exceeds the
    // whole timeout.
    const qint64 sleepUs = std::min(byteUs * std::max(0, count - 2), qint64(ms) * 1000);
    const qint64 t0 = line_->nowUs;
    line_->nowUs += sleepUs;
    if (bytesAvailable() > 0 || !open_) return;
    // The rest is measured from t0, so sleep plus waiting never passes t0 + ms.
    const qint64 left = t0 + qint64(ms) * 1000 - line_->nowUs;
    qint64 until = line_->nowUs + left;
    if (!in_.empty()) until = std::min(until, in_.front().first);
    line_->nowUs = std::max(line_->nowUs, until);
}
