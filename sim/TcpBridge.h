#pragma once
// The simulated unit behind a serial device server in raw TCP mode: one TCP client at a
// time is joined to the simulator's serial line, byte for byte. A hang-up of the line
// closes the client's connection, as a device server drops it when its port goes away.
// A flood plays a device server gone wild: noise as fast as the client takes it, besides
// the line. Loopback addresses only: it is a test and demo tool.
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace qorsim {

class TcpBridge {
public:
    TcpBridge() = default;
    ~TcpBridge();
    TcpBridge(const TcpBridge&) = delete;
    TcpBridge& operator=(const TcpBridge&) = delete;

    // Listens on address:port (port 0: any free one) and joins each client to `device`
    // (the simulator's devicePath()). False with a reason for a non-loopback address or
    // when the address cannot be bound.
    bool start(const QString& address, int port, const QString& device, QString* error = nullptr);
    void stop();
    int port() const { return port_; }

    // From now on clients get up to `bytes` of noise (the current one included), as fast as
    // they take it, with the line still joined; 0 ends the flood.
    void flood(qint64 bytes) { floodLeft_ = bytes; }
    // Noise bytes the clients took so far.
    qint64 flooded() const { return flooded_; }
    // Connections that ended during a flood: the client dropped it (or the line hung up).
    int floodedConnections() const { return floodedConnections_; }

private:
    void run();
    void serve(int client);
    bool sendNoise(int client);
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    QString device_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<qint64> floodLeft_{0};
    std::atomic<qint64> flooded_{0};
    std::atomic<int> floodedConnections_{0};
};

} // namespace qorsim
