#pragma once
// The least a program can do on the line: plain C++ on the raw file descriptor, poll() and
// read()/write(), no Qt and no event loop. Replaying the frames a benchmark's run sent, against
// the same paced simulator in the same run, it takes the time the line and the simulator take;
// our time over its time is what the link itself costs.
#include <string>
#include <vector>

namespace bench {

class LeanHost {
public:
    LeanHost() = default;
    ~LeanHost() { close(); }
    LeanHost(const LeanHost&) = delete;
    LeanHost& operator=(const LeanHost&) = delete;

    // 19200 8N1, raw. False when the device does not open.
    bool open(const std::string& path);
    void close();

    // Drops pending input, writes one frame (start byte to end byte) and waits for its answer:
    // a single 06 or 05, or 02 ... 03; up to 500 ms, 25 ms more a received byte, as the link
    // does. False on a time-out.
    bool transact(const std::string& frame);

    // Every frame in turn; returns the wall time in ms. `failures` counts time-outs;
    // `msPerFrame` gets the time of each.
    double replay(const std::vector<std::string>& frames, int* failures = nullptr, std::vector<double>* msPerFrame = nullptr);

private:
    int fd_ = -1;
};

} // namespace bench
