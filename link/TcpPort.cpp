// Port to a unit behind a serial device server in raw TCP mode ("tcp://HOST:PORT"): the
// same bytes as on the serial line; the server sets the line's speed. A connection the
// server closes is the pulled cable.
//
// The unit only ever answers a frame, with 74 bytes at the most (36 data and checksum
// bytes, each escaped, between start and end byte). A device server can send without end
// (a fault, a line that picks up noise, someone else's traffic): Qt buffers at most
// MaxUnaskedBytes, so the kernel's TCP window holds the sender back while nobody reads
// (a question on screen, the wait between two probes, the keep-alive's second). When as
// much has come since the last frame, it is noise, not the unit: the connection is
// dropped with it, as a pulled cable, and the session looks for the unit again.

#include "link/Port.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

class TcpPort final : public Port {
public:
    TcpPort()
    {
        clock_.start();
        socket_.setReadBufferSize(MaxUnaskedBytes);
        QObject::connect(&socket_, &QTcpSocket::readyRead, this, [this] {
            if (!flooded()) emit readyRead();
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, this, [this] {
            if (open_) lose(QStringLiteral("the device server closed the connection"));
        });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (open_) lose(socket_.errorString());
        });
    }
    ~TcpPort() override { socket_.abort(); }

    bool open(const QString& device) override
    {
        close();
        gone_ = false;
        unasked_ = 0;
        device_ = device;
        const QUrl url(device);
        if (url.scheme() != QLatin1String("tcp") || url.host().isEmpty() || url.port() <= 0) {
            error_ = QStringLiteral("%1 is not tcp://HOST:PORT").arg(device);
            return false;
        }
        socket_.connectToHost(url.host(), quint16(url.port()));
        waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState
                                  || socket_.state() == QAbstractSocket::UnconnectedState; },
                  ConnectTimeoutMs);
        if (socket_.state() != QAbstractSocket::ConnectedState) {
            error_ = QStringLiteral("cannot connect to %1: %2")
                         .arg(device, socket_.error() == QAbstractSocket::UnknownSocketError
                                          ? QStringLiteral("no answer") : socket_.errorString());
            socket_.abort();
            return false;
        }
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        open_ = true;
        // A buffer that filled while connecting raises no readyRead any more.
        if (socket_.bytesAvailable() >= MaxUnaskedBytes)
            QMetaObject::invokeMethod(this, [this] { flooded(); }, Qt::QueuedConnection);
        return true;
    }

    void close() override
    {
        open_ = false;
        socket_.abort();
    }
    bool isOpen() const override { return open_; }
    // The device server owns the serial settings.
    bool configure(int) override { return open_; }
    void clearInput() override
    {
        if (open_ && !flooded()) unasked_ += socket_.readAll().size();
    }
    bool write(const QByteArray& bytes) override
    {
        if (!open_) return false;
        // What comes now may be the answer.
        unasked_ = 0;
        if (socket_.write(bytes) != bytes.size()) {
            error_ = socket_.errorString();
            return false;
        }
        socket_.flush();
        return true;
    }
    int readByte() override
    {
        char c;
        if (!open_ || socket_.bytesAvailable() <= 0 || flooded() || !socket_.getChar(&c)) return -1;
        ++unasked_;
        return uint8_t(c);
    }
    qint64 bytesAvailable() const override { return open_ ? socket_.bytesAvailable() : 0; }

    void waitForInput(int ms) override
    {
        if (bytesAvailable() > 0 || ms <= 0 || !open_) return;
        waitUntil([this] { return bytesAvailable() > 0 || !open_; }, ms);
    }

    qint64 nowMs() const override { return clock_.elapsed(); }
    QString errorString() const override { return error_; }
    bool gone() const override { return gone_; }

private:
    static constexpr int ConnectTimeoutMs = 3000;
    // Input held at most, and the most that may come between two frames: over fifty of the
    // unit's longest answers.
    static constexpr qint64 MaxUnaskedBytes = 4096;
    // Floods found less than this apart (the reconnect's probes meeting the same one) are
    // one flood, logged once.
    static constexpr qint64 SameFloodMs = 10000;

    // True, with the connection dropped, when what came since the last frame (taken, and
    // waiting in the buffer) fills the bound.
    bool flooded()
    {
        if (!open_ || unasked_ + socket_.bytesAvailable() < MaxUnaskedBytes) return false;
        const qint64 now = clock_.elapsed();
        const QString why = QStringLiteral("the device server sends more than the unit ever answers");
        if (lastFloodMs_ < 0 || now - lastFloodMs_ > SameFloodMs)
            qWarning("%s: %s (%lld bytes unasked): input dropped, connection closed", qPrintable(device_),
                     qPrintable(why), static_cast<long long>(MaxUnaskedBytes));
        lastFloodMs_ = now;
        lose(why);
        return true;
    }

    // Sleeps in the event loop (never spins) until done() or ms have passed; every socket
    // event wakes it to look again.
    template <class F>
    void waitUntil(F done, int ms)
    {
        if (done()) return;
        if (!QAbstractEventDispatcher::instance()) {
            // No event loop on this thread (a plain tool): block on the socket.
            if (socket_.state() == QAbstractSocket::ConnectedState) socket_.waitForReadyRead(ms);
            else socket_.waitForConnected(ms);
            return;
        }
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        bool timedOut = false;
        QObject::connect(&deadline, &QTimer::timeout, this, [&timedOut] { timedOut = true; });
        deadline.start(ms);
        while (!done() && !timedOut)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void lose(const QString& error)
    {
        error_ = error;
        open_ = false;
        gone_ = true;
        socket_.abort();
        emit deviceGone();
    }

    QTcpSocket socket_;
    QElapsedTimer clock_;
    QString device_;
    QString error_;
    bool open_ = false;
    bool gone_ = false;
    qint64 unasked_ = 0;  // bytes taken since the last frame went out
    qint64 lastFloodMs_ = -1;
};

// The port the programs use: a serial device, or a device server for "tcp://" names.
// Chosen at each open, so a search or reconnect may go from one to the other.
class DevicePort final : public Port {
public:
    DevicePort() { clock_.start(); }
    bool open(const QString& device) override
    {
        const bool tcp = isTcpDevice(device);
        if (!inner_ || tcp != tcp_) {
            if (inner_) inner_->close();
            inner_ = tcp ? makeTcpPort() : makeSerialPort();
            tcp_ = tcp;
            connect(inner_.get(), &Port::readyRead, this, &Port::readyRead);
            connect(inner_.get(), &Port::deviceGone, this, &Port::deviceGone);
        }
        return inner_->open(device);
    }
    void close() override
    {
        if (inner_) inner_->close();
    }
    bool isOpen() const override { return inner_ && inner_->isOpen(); }
    bool configure(int baud) override { return inner_ && inner_->configure(baud); }
    void clearInput() override
    {
        if (inner_) inner_->clearInput();
    }
    bool write(const QByteArray& bytes) override { return inner_ && inner_->write(bytes); }
    int readByte() override { return inner_ ? inner_->readByte() : -1; }
    qint64 bytesAvailable() const override { return inner_ ? inner_->bytesAvailable() : 0; }
    void waitForInput(int ms) override
    {
        if (inner_) inner_->waitForInput(ms);
        else if (ms > 0) QThread::msleep(ulong(ms));
    }
    void waitForBytes(int count, int ms) override
    {
        if (inner_) inner_->waitForBytes(count, ms);
        else waitForInput(ms);
    }
    // One time base whichever port is inside.
    qint64 nowMs() const override { return clock_.elapsed(); }
    QString errorString() const override { return inner_ ? inner_->errorString() : QString(); }
    bool gone() const override { return inner_ && inner_->gone(); }

private:
    std::unique_ptr<Port> inner_;
    bool tcp_ = false;
    QElapsedTimer clock_;
};

} // namespace

bool isTcpDevice(const QString& device)
{
    return device.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

std::unique_ptr<Port> makeTcpPort()
{
    return std::make_unique<TcpPort>();
}

std::unique_ptr<Port> makeDevicePort()
{
    return std::make_unique<DevicePort>();
}
