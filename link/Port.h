#pragma once
// The byte pipe under TComm: a serial device (real port or pseudo-terminal) or an
// in-memory fake for tests. TComm does all framing and timing on top of it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Device behind port number com: $QOR_PORT_DIR/COM<com> when QOR_PORT_DIR is set,
// else /dev/ttyS<com-1> on Linux and \\.\COM<com> on Windows.
QString portDevice(int com);

class Port : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Port() override = default;

    // Opens an existing device exclusively for reading and writing.
    virtual bool open(const QString& device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS off, at `baud`.
    // False when the device refused a setting (callers decide whether that matters).
    virtual bool configure(int baud) = 0;
    // Drops input that has already arrived.
    virtual void clearInput() = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    // The next received byte 0..255, or -1 when none is waiting. Never blocks.
    virtual int readByte() = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Returns once input is waiting or `ms` have passed; lets the event loop run meanwhile
    // and sleeps instead of spinning. Returns at once when input is already buffered.
    virtual void waitForInput(int ms) = 0;
    // Returns once `count` bytes are waiting or `ms` have passed (or input came and the
    // port cannot tell how much). For the rest of an answer already on its way: a port may
    // sleep through the time those bytes need on the wire and take them in at once, instead
    // of waking for each of them.
    virtual void waitForBytes(int count, int ms)
    {
        (void)count;
        waitForInput(ms);
    }
    // Monotonic milliseconds; the time base of every deadline in TComm.
    virtual qint64 nowMs() const = 0;
    // Text of the last failure, from the operating system where it has one.
    virtual QString errorString() const = 0;
    // True once the open device went away (unplugged adapter, hung-up line) until the
    // next successful open.
    virtual bool gone() const { return false; }

signals:
    void readyRead();
    // The open device went away; emitted once, also when nobody is waiting.
    void deviceGone();
};

using PortFactory = std::function<std::unique_ptr<Port>()>;

// The QSerialPort-based port.
std::unique_ptr<Port> makeSerialPort();
// A unit behind a serial device server in raw TCP mode, named "tcp://HOST:PORT".
std::unique_ptr<Port> makeTcpPort();
bool isTcpDevice(const QString& device);
// The port the programs use: serial, or TCP for "tcp://" names, chosen at each open.
std::unique_ptr<Port> makeDevicePort();
