#include "sim/Simulator.h"

#include "sim/Unit.h"
#include "sim/Wire.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace qorsim {

namespace {

// 19200 baud, 8N1: ten bit times a byte.
constexpr int64_t ByteNs = 10LL * 1000000000LL / 19200;
// Enough for the longest test run; older frames are dropped first.
constexpr size_t MaxTranscript = 200000;

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

QString Frame::line() const
{
    const char* dir = direction == In ? "in " : "out";
    return QStringLiteral("%1 %2 %3 | %4").arg(msec, 7).arg(QLatin1String(dir), text, hex(raw));
}

struct Simulator::Impl {
    Options options;
    mutable std::mutex mutex;  // guards everything below except the fds and the thread
    Unit unit;
    Faults faults;
    std::deque<Frame> transcript;
    int frames = 0;
    uint32_t noiseSeed = 12345;

    int master = -1;
    int slave = -1;  // kept open so the master never sees a hang-up when the program closes its side
    int wake = -1;   // eventfd: stop() wakes the thread out of any wait
    std::thread thread;
    std::atomic<bool> stopping{false};
    QString linkPath, ptyPath;
    QElapsedTimer clock;
    FrameDecoder decoder;
    std::atomic<bool> unplugRequest{false};
    std::atomic<int> unplugReplugMs{-1};
    std::atomic<bool> plugged{false};
    int64_t replugAt = -1;     // when to plug in again after a hang-up (-1: not planned)
    int64_t inputClock = 0;   // pacing: when the last received byte has fully arrived
    int64_t outputClock = 0;  // pacing: when the last sent byte has fully left
    // Pacing: the earliest moment the answer to the frame in hand may start. Byte deadlines
    // count from here, not from when this thread got round to it, so a late wake-up only
    // delays the bytes it holds up, never every byte after it.
    int64_t answerAt = 0;

    void run();
    void onFrame(const InFrame& in);
    bool sleepUntil(int64_t t);
    void send(const QByteArray& bytes);
    bool writeSome(const char* p, size_t n, size_t* done);
    QByteArray noiseBytes();
    void record(Frame f, std::vector<Frame>* out);
    void closeAll();
    bool openPty(QString* error);
    void hangUp(int replugMs);
    void removeLink();
};

// A raw pty linked as linkPath (a stale link replaced).
bool Simulator::Impl::openPty(QString* error)
{
    termios tio{};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    char name[128] = {};
    if (openpty(&master, &slave, name, &tio, nullptr) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Raw from the first byte, or the pty echoes what is written before the program opens it.
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const QByteArray linkName = QFile::encodeName(linkPath);
    struct stat st{};
    if (::lstat(linkName.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a link").arg(linkPath);
            return false;
        }
        ::unlink(linkName.constData());
    }
    if (::symlink(name, linkName.constData()) != 0) {
        *error = QStringLiteral("cannot link %1: %2").arg(linkPath, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    ptyPath = QString::fromLocal8Bit(name);
    decoder = FrameDecoder();
    inputClock = outputClock = 0;
    plugged = true;
    return true;
}

// Both ends of our side go, so the program's open device reports a hang-up.
void Simulator::Impl::hangUp(int replugMs)
{
    for (int* fd : {&master, &slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    plugged = false;
    replugAt = replugMs >= 0 ? nowNs() + int64_t(replugMs) * 1000000LL : -1;
    // While unplugged the link leads nowhere, as a pulled adapter's device node goes: the
    // freed pty may be taken by another process (another simulator's line), which a program
    // probing for its unit would otherwise open and disturb. The replug links the new pty.
    // Only our own link goes.
    removeLink();
}

void Simulator::Impl::removeLink()
{
    const QByteArray linkName = QFile::encodeName(linkPath);
    char target[256] = {};
    const ssize_t n = ::readlink(linkName.constData(), target, sizeof target - 1);
    if (n > 0 && QString::fromLocal8Bit(target, int(n)) == ptyPath)
        ::unlink(linkName.constData());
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

namespace {

// Frame number `frame` (counted from 1) falls where silentAfter and silentFor keep quiet.
bool silentSpell(const Faults& f, int frame)
{
    if (f.silentAfter < 0 || frame <= f.silentAfter)
        return false;
    return f.silentFor < 0 || frame <= f.silentAfter + f.silentFor;
}

}  // namespace

QByteArray Simulator::Impl::noiseBytes()
{
    // Bytes the program must ignore between frames: never a start, end,
    // acknowledgement, refusal or escape byte.
    static const char allowed[] = "\x00\x01\x07\x09\x0B\x0C\x0D\x11\x13\x1F !?~\x7F\x80\xAA\xFF";
    const auto next = [this] {
        noiseSeed = noiseSeed * 1103515245u + 12345u;
        return (noiseSeed >> 16) & 0x7FFF;
    };
    QByteArray out;
    const int n = 1 + int(next() % 6);
    for (int i = 0; i < n; ++i)
        out.append(allowed[next() % (sizeof allowed - 1)]);
    return out;
}

void Simulator::Impl::onFrame(const InFrame& in)
{
    std::vector<Frame> callbacks;
    QByteArray wire;
    bool hangingUp = false;
    int replugMs = -1;
    int delayMs = 0;
    {
        std::lock_guard lock(mutex);
        ++frames;
        replugMs = faults.replugAfterMs;
        if (!in.payload.isEmpty()) {
            const auto d = faults.answerDelayMs.find(uint8_t(in.payload[0]));
            if (d != faults.answerDelayMs.end())
                delayMs = d->second;
        }
        Frame f;
        f.direction = Frame::In;
        f.kind = Frame::Command;
        f.raw = in.raw;
        f.payload = in.payload;
        f.checksumOk = in.checksumOk;
        f.text = describePayload(in.payload);

        Reply reply;
        QString note;
        if (faults.hangUpAfter >= 0 && frames > faults.hangUpAfter) {
            note = QStringLiteral("hang-up");
            hangingUp = true;
            faults.hangUpAfter = -1;  // once: a unit plugged in again answers as usual
        } else if (faults.silent || silentSpell(faults, frames)) {
            note = QStringLiteral("silent");
        } else if (!in.checksumOk) {
            reply.kind = Reply::Refuse;
            note = QStringLiteral("bad checksum");
        } else if (faults.refuse) {
            reply.kind = Reply::Refuse;
            note = QStringLiteral("refusing");
        } else {
            reply = unit.handle(in.payload, &note);
        }
        if (!note.isEmpty())
            f.text += QStringLiteral(" (%1)").arg(note);
        record(f, &callbacks);

        if (reply.kind != Reply::None && faults.noise) {
            Frame n;
            n.direction = Frame::Out;
            n.kind = Frame::Noise;
            n.raw = noiseBytes();
            n.text = QStringLiteral("noise");
            wire += n.raw;
            record(n, &callbacks);
        }
        Frame out;
        out.direction = Frame::Out;
        switch (reply.kind) {
        case Reply::None:
            break;
        case Reply::Ack:
            out.kind = Frame::Ack;
            out.raw = QByteArray(1, char(AckByte));
            out.text = QStringLiteral("ack");
            break;
        case Reply::Refuse:
            out.kind = Frame::Refusal;
            out.raw = QByteArray(1, char(RefuseByte));
            out.text = QStringLiteral("refuse");
            break;
        case Reply::Data:
            out.kind = Frame::Answer;
            out.payload = reply.data;
            out.raw = encodeAnswer(reply.data, faults.badChecksum);
            out.text = QStringLiteral("answer n=%1: %2").arg(reply.data.size()).arg(hex(reply.data));
            if (faults.badChecksum)
                out.text += QStringLiteral(" (bad checksum)");
            break;
        }
        if (reply.kind != Reply::None) {
            wire += out.raw;
            record(out, &callbacks);
        }
    }
    for (const Frame& f : callbacks)
        options.onFrame(f);
    if (hangingUp) {
        hangUp(replugMs);
        return;
    }
    if (delayMs > 0 && !sleepUntil(nowNs() + int64_t(delayMs) * 1000000LL))
        return;
    if (!wire.isEmpty())
        send(wire);
}

bool Simulator::Impl::sleepUntil(int64_t t)
{
    for (;;) {
        if (stopping)
            return false;
        const int64_t left = t - nowNs();
        if (left <= 0)
            return true;
        timespec ts{time_t(left / 1000000000LL), long(left % 1000000000LL)};
        pollfd p{wake, POLLIN, 0};
        if (ppoll(&p, 1, &ts, nullptr) > 0)
            return false;  // woken by stop()
    }
}

// Writes what the pty takes now; waits for room otherwise. False when it
// should give up (stopping, or nobody drains the line for two seconds).
bool Simulator::Impl::writeSome(const char* p, size_t n, size_t* done)
{
    int64_t giveUp = nowNs() + 2000000000LL;
    while (*done < n) {
        const ssize_t w = ::write(master, p + *done, n - *done);
        if (w > 0) {
            *done += size_t(w);
            giveUp = nowNs() + 2000000000LL;
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (stopping || nowNs() > giveUp)
            return false;
        pollfd fds[2] = {{master, POLLOUT, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, 100) > 0 && fds[1].revents)
            return false;
    }
    return true;
}

void Simulator::Impl::send(const QByteArray& bytes)
{
    if (!options.pace) {
        size_t done = 0;
        writeSome(bytes.constData(), size_t(bytes.size()), &done);
        return;
    }
    // A byte reaches the other end one byte time after it starts; byte n of the answer is
    // due at t0 + n byte times.
    int64_t t = std::max(answerAt, outputClock);
    for (char c : bytes) {
        t += ByteNs;
        if (!sleepUntil(t))
            return;
        size_t done = 0;
        if (!writeSome(&c, 1, &done))
            return;
    }
    outputClock = t;
}

void Simulator::Impl::run()
{
    // Paced bytes are 0.52 ms apart; the default 50 us timer slack would blur that.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    char buf[4096];
    while (!stopping) {
        if (unplugRequest.exchange(false) && master >= 0)
            hangUp(unplugReplugMs);
        int timeoutMs = -1;
        if (master < 0 && replugAt >= 0) {
            const int64_t left = replugAt - nowNs();
            if (left <= 0) {
                QString error;
                if (!openPty(&error))
                    closeAll();  // cannot serve again; stop() still cleans up
                replugAt = -1;
                continue;
            }
            timeoutMs = int(left / 1000000LL) + 1;
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t rd = ::read(wake, &count, sizeof count);
            if (stopping)
                break;
            continue;  // an unplug request
        }
        if (master < 0)
            continue;
        if (!(fds[0].revents & POLLIN)) {
            // Hang-up or error without data: wait a little instead of spinning.
            pollfd w{wake, POLLIN, 0};
            ::poll(&w, 1, 50);
            continue;
        }
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            pollfd w{wake, POLLIN, 0};
            ::poll(&w, 1, 50);
            continue;
        }
        const int64_t arrived = nowNs();
        for (ssize_t i = 0; i < n && !stopping; ++i) {
            if (options.pace)
                inputClock = std::max(arrived, inputClock) + ByteNs;
            auto frame = decoder.feed(uint8_t(buf[i]));
            if (!frame)
                continue;
            if (options.pace && !sleepUntil(inputClock))
                break;
            answerAt = inputClock;
            onFrame(*frame);
        }
    }
}

void Simulator::Impl::closeAll()
{
    plugged = false;
    for (int* fd : {&master, &slave, &wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

Simulator::Simulator(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
    d->unit.identity = d->options.identity;
}

Simulator::~Simulator() { stop(); }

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
    if (com <= 0)
        return fail(QStringLiteral("port number must be 1 or more"));

    d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0)
        return fail(QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    if (!QDir().mkpath(portDir))
        return fail(QStringLiteral("cannot create port folder %1").arg(portDir));
    d->linkPath = QDir(portDir).absoluteFilePath(QStringLiteral("COM%1").arg(com));
    QString why;
    if (!d->openPty(&why))
        return fail(why);
    d->replugAt = -1;
    d->unplugRequest = false;
    d->stopping = false;
    d->decoder = FrameDecoder();
    d->inputClock = d->outputClock = 0;
    {
        std::lock_guard lock(d->mutex);
        d->frames = 0;
        d->transcript.clear();
        d->clock.start();
    }
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void Simulator::stop()
{
    if (!d->thread.joinable())
        return;
    d->stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(d->wake, &one, sizeof one);
    d->thread.join();
    // Remove the link only if it still leads to our pty (another simulator may have taken the name).
    d->removeLink();
    d->closeAll();
}

bool Simulator::running() const { return d->thread.joinable(); }

void Simulator::unplug(int plugInAfterMs)
{
    if (!running())
        return;
    d->unplugReplugMs = plugInAfterMs;
    d->unplugRequest = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(d->wake, &one, sizeof one);
}

bool Simulator::pluggedIn() const { return d->plugged; }
QString Simulator::devicePath() const { return d->linkPath; }
QString Simulator::ptyPath() const { return d->ptyPath; }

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

void Simulator::setFaults(const Faults& faults)
{
    std::lock_guard lock(d->mutex);
    d->faults = faults;
    d->unit.busyPolls = faults.busyPolls;
    d->unit.refuseWhileBusy = faults.refuseWhileBusy;
    d->unit.eraseOnPrepare = !faults.keepOnPrepare;
    d->unit.busyLeft = std::min(d->unit.busyLeft, faults.busyPolls);
}

Faults Simulator::faults() const
{
    std::lock_guard lock(d->mutex);
    return d->faults;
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

bool Simulator::loadImage(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Read one byte more than the largest valid image so an oversized file is caught.
    const QByteArray bytes = file.read(qint64(UnitMemorySize + CardMemorySize) + 1);
    std::lock_guard lock(d->mutex);
    QString why;
    if (!d->unit.setImage(bytes, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

bool Simulator::saveImage(const QString& path, QString* error) const
{
    QByteArray bytes;
    {
        std::lock_guard lock(d->mutex);
        bytes = d->unit.image();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace qorsim
