#pragma once
// In-memory ports for tests: a FakeLine is a small world of named devices with a virtual
// clock; every FakePort made from it records what it writes there, and a scripted
// responder per device gives bytes back. Waiting advances the virtual clock, so time-outs
// cost no real time and are exact.

#include "link/Port.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>

struct FakeDevice {
    bool busy = false;            // open fails: someone else holds it
    bool refuseSettings = false;  // configure() fails
    bool unplugged = false;       // gone: open fails, an open port reports it at its next use
    // Bytes the far end sends back after each write (the "Start" text, each frame).
    std::function<QByteArray(const QByteArray& written)> respond;
    // How long after a write has left the wire its answer starts (us); none: at once. The
    // far end answers one write at a time, in order, as a unit does: an answer that is late
    // holds back the answers to the writes after it.
    std::function<qint64(const QByteArray& written)> answerDelayUs;
    qint64 busyUntilUs = 0;  // when the far end has sent its last answer so far
};

struct FakeWrite {
    QString device;
    QByteArray bytes;
    qint64 atUs;
};

class FakeLine {
public:
    std::map<QString, FakeDevice> devices;  // devices that exist
    bool anyDevice = false;                 // when set, unknown names open as `fallback`
    FakeDevice fallback;
    std::vector<FakeWrite> writes;
    qint64 nowUs = 0;
    int byteTimeUs = 0;  // pacing of bytes coming back; 0 = all at once
    // Runs at the start of every wait, as a timer tick or input handler would.
    std::function<void()> duringWait;

    FakeDevice* find(const QString& device);
    // Payloads of the good frames written to `device` (all devices when empty).
    QList<QByteArray> payloads(const QString& device = QString()) const;
    int waits = 0;
    bool inWaitHook = false;
};

class FakePort final : public Port {
public:
    explicit FakePort(std::shared_ptr<FakeLine> line);
    // A port on a line where every device name exists and answers with `respond`.
    static std::unique_ptr<FakePort> answering(std::function<QByteArray(const QByteArray&)> respond,
                                               std::shared_ptr<FakeLine>* lineOut = nullptr);
    static PortFactory factory(std::shared_ptr<FakeLine> line);

    bool open(const QString& device) override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool configure(int baud) override;
    void clearInput() override;
    bool write(const QByteArray& bytes) override;
    int readByte() override;
    qint64 bytesAvailable() const override;
    void waitForInput(int ms) override;
    // Sleeps through the wire time of all but the last two of `count` bytes (at the line's
    // pace, else at the configured speed), as the real port does, then waits as waitForInput.
    void waitForBytes(int count, int ms) override;
    qint64 nowMs() const override { return line_->nowUs / 1000; }
    QString errorString() const override { return error_; }
    bool gone() const override { return gone_; }

    // The far end sends these bytes now (paced by the line's byteTimeUs).
    void inject(const QByteArray& bytes);
    QString device() const { return device_; }
    int baud() const { return baud_; }
    FakeLine& line() { return *line_; }

private:
    // True (and the port closed, deviceGone emitted) when the device was unplugged under us.
    bool checkGone();
    // Runs the line's duringWait hook; true when the wait should end at once.
    bool runWaitHook();

    std::shared_ptr<FakeLine> line_;
    QString device_;
    bool open_ = false;
    bool gone_ = false;
    int baud_ = 0;
    QString error_;
    std::deque<std::pair<qint64, uint8_t>> in_;  // arrival time (us), byte
};
