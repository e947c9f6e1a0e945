// The transcript: every frame in and out, with its time and a one-line description.
#include "sim/SimulatorImpl.h"

namespace qorsim {

namespace {

// Enough for the longest test run; older frames are dropped first.
constexpr size_t MaxTranscript = 200000;

}  // namespace

QString Frame::line() const
{
    const char* dir = direction == In ? "in " : "out";
    return QStringLiteral("%1 %2 %3 | %4").arg(msec, 7).arg(QLatin1String(dir), text, hex(raw));
}

void Simulator::Impl::record(Frame f, std::vector<Frame>* out)
{
    f.msec = clock.isValid() ? clock.elapsed() : 0;
    if (transcript.size() >= MaxTranscript)
        transcript.pop_front();
    transcript.push_back(f);
    if (options.onFrame)
        out->push_back(std::move(f));
}

std::vector<Frame> Simulator::transcript() const
{
    std::lock_guard lock(d->mutex);
    return {d->transcript.begin(), d->transcript.end()};
}

void Simulator::clearTranscript()
{
    std::lock_guard lock(d->mutex);
    d->transcript.clear();
}

int Simulator::framesReceived() const
{
    std::lock_guard lock(d->mutex);
    return d->frames;
}

}  // namespace qorsim
