/*
 * A small RFB 3.3 client over a loopback TCP socket that it owns as fd_. connectTo opens the
 * socket, completes the handshake and sends the pixel format and encodings. waitForPaint and
 * typeLine can only work after connectTo succeeds, because they rely on the width_, height_ and
 * bytesPerPixel_ it stores. All traffic goes through readExact and writeAll, which loop over short
 * transfers and leave the reason for any failure in error_.
 */
#include "VncKeyboard.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// RFB integers are big-endian.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

// The socket is closed only when connectTo left one open.
VncKeyboard::~VncKeyboard()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Binding to port 0 lets the kernel pick a free port, which getsockname reports. The socket is
// closed before returning. The result is 0 if any step fails.
uint16_t VncKeyboard::freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

bool VncKeyboard::readExact(void* to, size_t n)
{
    auto* p = static_cast<uint8_t*>(to);
    while (n > 0) {
        // With SO_RCVTIMEO set, a read that times out returns -1 with EAGAIN. That case falls
        // through to the error branch, so a silent server ends the wait instead of hanging.
        const ssize_t got = ::read(fd_, p, n);
        if (got > 0) {
            p += got;
            n -= size_t(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            error_ = got == 0 ? QStringLiteral("server closed the connection")
                              : QStringLiteral("read: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool VncKeyboard::writeAll(const void* from, size_t n)
{
    auto* p = static_cast<const uint8_t*>(from);
    while (n > 0) {
        // MSG_NOSIGNAL makes a closed peer return an EPIPE error instead of raising SIGPIPE, which
        // would end the test process.
        const ssize_t put = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error_ = QStringLiteral("write: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        p += put;
        n -= size_t(put);
    }
    return true;
}

bool VncKeyboard::connectTo(uint16_t port, int timeoutMs)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    // On failure fd_ goes back to -1, so the next attempt and the destructor do not close it
    // again.
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        error_ = QStringLiteral("connect: ") + QString::fromLocal8Bit(std::strerror(errno));
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    }
    // Converts milliseconds to a timeval, for example 1500 becomes {1, 500000}. It applies to
    // reads only.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    char version[12];
    if (!readExact(version, sizeof version))
        return false;
    // Any server minor version is accepted, but the reply is always 3.3.
    if (std::memcmp(version, "RFB 003.", 8) != 0) {
        error_ = QStringLiteral("not a VNC server");
        return false;
    }
    if (!writeAll("RFB 003.003\n", 12))
        return false;
    uint8_t security[4];
    if (!readExact(security, 4))
        return false;
    // In 3.3 the server names a single security type as a 4-byte word; anything other than 1 is
    // refused here.
    if (be32(security) != 1) {
        error_ = QStringLiteral("server wants authentication");
        return false;
    }
    // ClientInit: a shared flag of 1 asks the server not to disconnect other clients.
    const uint8_t shared = 1;
    uint8_t init[24];
    if (!writeAll(&shared, 1) || !readExact(init, sizeof init))
        return false;
    width_ = be16(init);
    height_ = be16(init + 2);
    // The name is read and thrown away only to keep the stream aligned.
    std::vector<char> name(be32(init + 20));
    if (!readExact(name.data(), name.size()))
        return false;
    // Ask for the pixel format outright: Qt's server announces 32 bits a pixel
    // but sends 24 until the client names one.
    const uint8_t pixelFormat[20] = {0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
    // Must stay consistent with pixelFormat, because waitForPaint sizes each rectangle's pixel
    // data from this value.
    bytesPerPixel_ = 4;
    // Raw pixels only: the simplest updates to read.
    const uint8_t encodings[8] = {2, 0, 0, 1, 0, 0, 0, 0};
    // The format and encodings are sent before any update request, so every update arrives in
    // them.
    return writeAll(pixelFormat, sizeof pixelFormat) && writeAll(encodings, sizeof encodings);
}

bool VncKeyboard::waitForPaint()
{
    // The first request is non-incremental, so the server sends the whole screen as it is now.
    // Later requests are incremental and are answered only when something changes.
    bool incremental = false;
    for (;;) {
        const uint8_t request[10] = {3, uint8_t(incremental), 0, 0, 0, 0,
                                     uint8_t(width_ >> 8), uint8_t(width_), uint8_t(height_ >> 8), uint8_t(height_)};
        if (!writeAll(request, sizeof request))
            return false;
        incremental = true;
        uint8_t type;
        if (!readExact(&type, 1))
            return false;
        // A bell message has no body.
        if (type == 2)  // bell
            continue;
        if (type == 3) {  // cut text
            uint8_t head[7];
            if (!readExact(head, 7))
                return false;
            std::vector<char> text(be32(head + 3));
            if (!readExact(text.data(), text.size()))
                return false;
            continue;
        }
        if (type != 0) {
            error_ = QStringLiteral("unexpected server message %1").arg(type);
            return false;
        }
        // Padding byte, then the count of rectangles.
        uint8_t head[3];
        if (!readExact(head, 3))
            return false;
        bool painted = false;
        for (int r = be16(head + 1); r > 0; --r) {
            uint8_t rect[12];
            if (!readExact(rect, sizeof rect))
                return false;
            if (be32(rect + 8) != 0) {
                error_ = QStringLiteral("server sent an encoding not asked for");
                return false;
            }
            // The size is width times height times bytes per pixel; for example a 320x240
            // rectangle is 307200 bytes.
            std::vector<uint8_t> pixels(size_t(be16(rect + 4)) * be16(rect + 6) * size_t(bytesPerPixel_));
            if (!readExact(pixels.data(), pixels.size()))
                return false;
            // The whole update is read even once a non-zero byte has been seen, so the next
            // message starts at the right place.
            for (uint8_t b : pixels)
                painted = painted || b != 0;
        }
        if (painted)
            return true;
    }
}

bool VncKeyboard::key(uint32_t keysym)
{
    // Sends a KeyEvent press and then a release.
    for (uint8_t down : {1, 0}) {
        const uint8_t event[8] = {4, down, 0, 0, uint8_t(keysym >> 24), uint8_t(keysym >> 16),
                                  uint8_t(keysym >> 8), uint8_t(keysym)};
        if (!writeAll(event, sizeof event))
            return false;
    }
    return true;
}

bool VncKeyboard::typeLine(const QString& text)
{
    // The character's code is used directly as the keysym.
    for (QChar c : text)
        if (!key(c.unicode()))
            return false;
    return key(0xff0d);  // Return
}
