// Port on a real serial device or a pseudo-terminal, through QSerialPort.

#include "link/LineTiming.h"
#include "link/LowLatency.h"
#include "link/OpenFailure.h"
#include "link/Port.h"

#include <QElapsedTimer>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

class SerialPort final : public Port {
public:
    SerialPort()
    {
        clock_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            wake();
        });
        QObject::connect(this, &Port::readyRead, this, [this] {
            wake();
        });
        QObject::connect(&port_, &QSerialPort::readyRead, this, &Port::readyRead);
        QObject::connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
            // A device that went away (unplugged adapter, hung-up pty) keeps signalling:
            // close it so nothing spins on its notifier, and say so once. Qt reports EIO
            // as a resource error, ENODEV as device-not-found; a failed read or write on an
            // open serial device means the same to us.
            const bool fatal = e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError
                               || e == QSerialPort::ReadError || e == QSerialPort::WriteError;
            if (fatal && port_.isOpen()) lose(port_.errorString());
        });
    }

    ~SerialPort() override { port_.close(); }

    bool open(const QString& device) override
    {
        port_.close();
        gone_ = false;
        port_.setPortName(device);
        if (!port_.open(QIODevice::ReadWrite)) {
            error_ = port_.errorString();
            if (port_.error() == QSerialPort::PermissionError)
                error_ = diagnoseRefusal(device) == OpenRefusal::NoPermission ? noPermissionText(device)
                                                                                 : inUseText(device);
            port_.clearError();
            return false;
        }
#ifdef Q_OS_UNIX
        // USB adapters otherwise sit on each short answer for their latency timer.
        requestLowLatency(int(port_.handle()));
#endif
        // Stale bytes from before the open are not flushed by the driver.
        port_.clear(QSerialPort::AllDirections);
        return true;
    }

    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }

    bool configure(int baud) override
    {
        if (!port_.isOpen()) return false;
        // Each setting on its own: one the device refuses must not keep the others (flow
        // control above all) from being applied.
        baud_ = baud;
        bool ok = port_.setBaudRate(baud);
        ok = port_.setDataBits(QSerialPort::Data8) && ok;
        ok = port_.setParity(QSerialPort::NoParity) && ok;
        ok = port_.setStopBits(QSerialPort::OneStop) && ok;
        ok = port_.setFlowControl(QSerialPort::NoFlowControl) && ok;
        if (!ok) error_ = port_.errorString();
        port_.clearError();
        // Linux raises DTR at open. A pty has no modem lines and answers
        // "Inappropriate ioctl for device": harmless, so the result is not looked at.
        port_.setDataTerminalReady(false);
        port_.setRequestToSend(false);
        port_.clearError();
        return ok;
    }

    void clearInput() override
    {
        if (port_.isOpen()) port_.clear(QSerialPort::Input);
    }

    bool write(const QByteArray& bytes) override
    {
        if (!port_.isOpen()) return false;
        QByteArray rest = bytes;
#ifdef Q_OS_UNIX
        // A frame is short and the driver takes it whole: straight to the device, with no
        // write notifier to arm and no extra passes of the event loop it would cost each
        // transaction. What the driver does not take goes through Qt as before.
        if (port_.bytesToWrite() == 0) {
            ssize_t done;
            do {
                done = ::write(int(port_.handle()), bytes.constData(), size_t(bytes.size()));
            } while (done < 0 && errno == EINTR);
            if (done < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                lose(QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
            if (done == bytes.size()) return true;
            if (done > 0) rest = bytes.mid(done);
        }
#endif
        if (port_.write(rest) != rest.size()) {
            error_ = port_.errorString();
            return false;
        }
        port_.flush();  // hand it to the driver now, not on the next event-loop pass
        return true;
    }

    int readByte() override
    {
        if (!port_.isOpen() || port_.bytesAvailable() <= 0) return -1;
        char c;
        if (port_.read(&c, 1) != 1) return -1;
        return uint8_t(c);
    }

    qint64 bytesAvailable() const override { return port_.isOpen() ? port_.bytesAvailable() : 0; }

    void waitForInput(int ms) override
    {
        // Bytes Qt has already buffered raise no new readyRead.
        if (bytesAvailable() > 0 || ms <= 0) return;
        // Let the event loop run (windows repaint, timers tick) until the port has input or
        // the time is up. Blocking processEvents sleeps in poll(); unlike a nested exec() it
        // needs no wake-up write per received byte, and it still waits while the
        // application is quitting.
        if (!QAbstractEventDispatcher::instance()) {
            // No event loop on this thread (a plain tool): block on the device.
            if (port_.isOpen())
                port_.waitForReadyRead(ms);
            else
                QThread::msleep(ulong(ms));
            return;
        }
        // Never nested: TComm runs one transaction at a time and refuses a Send made from
        // a handler that runs inside this wait.
        bool woken = false;
        woken_ = &woken;
        timer_.start(ms);
        while (!woken) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        woken_ = nullptr;
        timer_.stop();
    }

    void waitForBytes(int count, int ms) override
    {
        if (bytesAvailable() > 0 || ms <= 0) return;
        // Each byte that arrives would wake the event loop (the port's read notifier) just
        // to learn that more are coming. Those not yet in the driver need at least this long
        // on the wire: sleep through it, then take in what has come with one pass. The last
        // of them is waited for on the device, so that the answer's end is seen when it comes,
        // not when a sleep that began a little late is over. Windows are not repainted during
        // the sleep: a whole answer is a few tens of ms at most, and the cap keeps a slow line
        // from holding them longer.
        int queued = 0;
#ifdef Q_OS_UNIX
        if (port_.isOpen() && ::ioctl(int(port_.handle()), FIONREAD, &queued) != 0) queued = 0;
#endif
        const int missing = count - queued - 1 - WakeEarlyBytes;
        const qint64 us = std::min({linetiming::wireUs(missing, baud_), qint64(ms) * 1000, MaxBlindSleepUs});
        const qint64 t0 = clock_.elapsed();
        if (us >= MinBlindSleepUs && port_.isOpen()) QThread::usleep(ulong(us));
        waitForInput(ms - int(clock_.elapsed() - t0));
    }

    qint64 nowMs() const override { return clock_.elapsed(); }

    QString errorString() const override { return error_; }
    bool gone() const override { return gone_; }

private:
    // Shorter sleeps save no wake-up worth having; longer ones would stall the windows.
    static constexpr qint64 MinBlindSleepUs = 1000;
    static constexpr qint64 MaxBlindSleepUs = 40000;
    // A loaded machine wakes a sleeper late: waking this many bytes (and the last one) early
    // keeps the answer's end from arriving before we are awake again. Measured under load,
    // no margin added some 0.05 ms to a read's median and 2 % to a paced run.
    static constexpr int WakeEarlyBytes = 1;

    QSerialPort port_;
    int baud_ = 19200;
    QElapsedTimer clock_;
    QString error_;
    bool gone_ = false;
    void lose(const QString& error)
    {
        error_ = error;
        port_.close();
        gone_ = true;
        wake();
        emit deviceGone();
    }

    void wake()
    {
        if (woken_) *woken_ = true;
    }

    bool* woken_ = nullptr;
    QTimer timer_;
};

}  // namespace

std::unique_ptr<Port> makeSerialPort()
{
    return std::make_unique<SerialPort>();
}
