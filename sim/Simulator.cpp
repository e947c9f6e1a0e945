// Start and stop, and the unit's state read and set from other threads under the lock.
#include "sim/Simulator.h"

#include "sim/SimulatorImpl.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace qorsim {

// Copies the identity from the options into the unit, so Identify answers with it until
// setIdentity replaces it.
Simulator::Simulator(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->unit.identity = d->options.identity;
}

Simulator::~Simulator() { stop(); }

// Opens its resources in order (eventfd, port folder, then pty and link) and only then starts the
// thread. Any failure goes through fail, which closes whatever was opened so far, so a failed
// start leaves no thread to join.
bool Simulator::start(const QString& portDir, int com, QString* error)
{
    if (running()) {
        // The serving thread still uses the descriptors: leave them alone.
        if (error)
            *error = QStringLiteral("simulator already running");
        return false;
    }
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        d->closeAll();
        return false;
    };
    // Rejects 0 and negatives before anything is opened, so no COM0 link is ever made.
    if (com <= 0)
        return fail(QStringLiteral("port number must be 1 or more"));

    // Non-blocking and close-on-exec; stop() writes to it to break the serving thread out of a
    // wait.
    d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0)
        return fail(QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    if (!QDir().mkpath(portDir))
        return fail(QStringLiteral("cannot create port folder %1").arg(portDir));
    d->linkPath = QDir(portDir).absoluteFilePath(QStringLiteral("COM%1").arg(com));
    QString why;
    if (!d->openPty(&why))
        return fail(why);
    // Resets the per-run state, so a start after stop begins with no planned replug or unplug
    // request, a fresh decoder and pacing clocks at zero.
    d->replugAt = -1;
    d->unplugRequest = false;
    d->stopping = false;
    d->decoder = FrameDecoder();
    d->inputClock = d->outputClock = 0;
    {
        // The frame count, transcript and clock sit under the mutex with the rest of the shared
        // state, because other threads read them through the accessors.
        std::lock_guard lock(d->mutex);
        d->frames = 0;
        d->transcript.clear();
        d->clock.start();
    }
    // Started last, after every field run() reads has been set.
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void Simulator::stop()
{
    // Without a running thread there is nothing to stop, so a second call, or the destructor after
    // a failed start, returns here.
    if (!d->thread.joinable())
        return;
    // Set before the wake-up write, so the flag is already there when the thread wakes.
    d->stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(d->wake, &one, sizeof one);
    // Joined before anything is closed, because the thread uses the pty and eventfd descriptors
    // until it returns.
    d->thread.join();
    // Remove the link only if it still leads to our pty (another simulator may have taken the name).
    d->removeLink();
    d->closeAll();
}

bool Simulator::running() const { return d->thread.joinable(); }

// Each accessor takes the mutex because the serving thread reads and changes the unit while it
// answers frames.
QByteArray Simulator::unitMemory(uint32_t addr, int n) const
{
    std::lock_guard lock(d->mutex);
    return d->unit.unitMemory(addr, n);
}

void Simulator::setUnitMemory(uint32_t addr, const QByteArray& data)
{
    std::lock_guard lock(d->mutex);
    d->unit.setUnitMemory(addr, data);
}

QByteArray Simulator::cardMemory(uint32_t addr, int n) const
{
    std::lock_guard lock(d->mutex);
    return d->unit.cardMemory(addr, n);
}

void Simulator::setCardMemory(uint32_t addr, const QByteArray& data)
{
    std::lock_guard lock(d->mutex);
    d->unit.setCardMemory(addr, data);
}

void Simulator::setIdentity(const QString& text)
{
    std::lock_guard lock(d->mutex);
    d->unit.identity = text;
}

void Simulator::setCardPresent(bool present)
{
    std::lock_guard lock(d->mutex);
    d->unit.cardPresent = present;
}

bool Simulator::cardPresent() const
{
    std::lock_guard lock(d->mutex);
    return d->unit.cardPresent;
}

void Simulator::setPermissions(uint8_t saveToUnit, uint8_t cardLocked)
{
    std::lock_guard lock(d->mutex);
    d->unit.permissions[0] = saveToUnit;
    d->unit.permissions[1] = cardLocked;
}

void Simulator::setVersion(uint8_t major, uint8_t minor)
{
    std::lock_guard lock(d->mutex);
    d->unit.version[0] = major;
    d->unit.version[1] = minor;
}

void Simulator::setActivePreset(uint8_t area, uint8_t number)
{
    std::lock_guard lock(d->mutex);
    d->unit.activeArea = area;
    d->unit.activeNumber = number;
}

uint8_t Simulator::activeArea() const
{
    std::lock_guard lock(d->mutex);
    return d->unit.activeArea;
}

uint8_t Simulator::activeNumber() const
{
    std::lock_guard lock(d->mutex);
    return d->unit.activeNumber;
}

}  // namespace qorsim
