#pragma once
// The program's end of the simulator's pty, driven with raw POSIX I/O and a
// hand-written framing, so the simulator is checked against the wire itself.

#include <QByteArray>
#include <QString>

#include <functional>

class PtyPeer {
public:
    explicit PtyPeer(const QString& device);
    ~PtyPeer();
    bool isOpen() const { return fd_ >= 0; }
    void close();

    void write(const QByteArray& bytes);
    // Reads until `done(bytes so far)` holds or 5 s pass (only a failing test waits that long).
    QByteArray readUntil(const std::function<bool(const QByteArray&)>& done);
    // Bytes already waiting, without waiting.
    QByteArray pending();

    // Sends a framed payload and reads one whole answer: a single 0x05/0x06,
    // or 0x02 ... 0x03 (anything before the 0x02 stays in the result).
    QByteArray transact(const QByteArray& payload);

private:
    int fd_ = -1;
};

// 0x04, escaped payload, escaped checksum, 0x08.
QByteArray frame(const QByteArray& payload);
QByteArray bytes(std::initializer_list<int> list);

// An answer 0x02 ... 0x03 taken apart: data without checksum; ok when data +
// checksum sum to 0 modulo 256. `prefix` gets what came before the 0x02.
struct Answer {
    bool valid = false;
    bool checksumOk = false;
    QByteArray data;
    QByteArray prefix;
};
Answer parseAnswer(const QByteArray& wire);

// Waits (polling every 10 ms, up to 5 s) until cond() holds.
bool waitFor(const std::function<bool()>& cond);
