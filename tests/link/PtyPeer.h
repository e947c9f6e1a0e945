#pragma once
// A tiny stand-in for a misbehaving unit: a raw pty linked as a port name, answering each
// frame it receives with scripted bytes, or flooding the line.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

class PtyPeer {
public:
    ~PtyPeer() { stop(); }

    bool start(const QString& linkPath)
    {
        termios tio{};
        cfmakeraw(&tio);
        if (openpty(&master_, &slave_, nullptr, &tio, nullptr) != 0) return false;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof name) != 0) return false;
        QFile::remove(linkPath);
        if (::symlink(name, QFile::encodeName(linkPath).constData()) != 0) return false;
        link_ = linkPath;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        master_ = slave_ = -1;
        if (!link_.isEmpty()) QFile::remove(link_);
        link_.clear();
    }

    // Bytes sent back after each frame end (0x08) that arrives.
    std::function<QByteArray()> reply;
    // Send 'A's at about 19200 baud for as long as this is set.
    std::atomic<bool> flood{false};

private:
    void run()
    {
        char buf[512];
        while (!stopping_) {
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 1);
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(master_, buf, sizeof buf);
                for (ssize_t i = 0; i < n; ++i)
                    if (buf[i] == 0x08 && reply) send(reply());
            }
            if (flood) send(QByteArray(2, 'A'));
        }
    }
    void send(const QByteArray& b)
    {
        if (!b.isEmpty() && ::write(master_, b.constData(), size_t(b.size())) < 0) return;
    }

    int master_ = -1, slave_ = -1;
    QString link_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};
