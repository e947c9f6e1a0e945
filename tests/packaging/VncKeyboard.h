// A minimal VNC (RFB 3.3) client for Qt's "vnc" platform: it lets a test see when
// a headless program has painted its first window and type into it, with no
// X server. Every read gives up after the timeout instead of hanging.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class VncKeyboard {
public:
    ~VncKeyboard();

    // One attempt; false while nothing listens on the port yet.
    bool connectTo(uint16_t port, int timeoutMs);
    // Reads screen updates until one shows something other than the black
    // background (a window painted). False on a closed line or a time-out.
    bool waitForPaint();
    // Presses and releases each Latin-1 character, then Return.
    bool typeLine(const QString& text);
    QString error() const { return error_; }

    // A free TCP port on the loopback interface, for the program's server.
    static uint16_t freePort();

private:
    bool readExact(void* to, size_t n);
    bool writeAll(const void* from, size_t n);
    bool key(uint32_t keysym);

    int fd_ = -1;
    int bytesPerPixel_ = 4;
    uint16_t width_ = 0, height_ = 0;
    QString error_;
};
