/*
 * Turns SIGTERM and SIGINT into the caught signal: the handler writes each number as one byte into
 * a process-wide pipe, and a socket notifier on its read end lets the event loop drain, count and
 * emit them.
 */
#include "control/EndOnSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qor::control {

namespace {

// The handler only writes the signal's number; the rest runs on the event loop.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const unsigned char c = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

} // namespace

EndOnSignal::EndOnSignal(QObject* parent) : QObject(parent)
{
    // The pipe is made once per process. It is non-blocking, so the handler never waits and the
    // read loop below stops when the pipe is empty.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("cannot catch SIGTERM and SIGINT: no pipe");
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char c = 0;
        // One activation can stand for several signals.
        while (::read(signalPipe[0], &c, 1) == 1) {
            ++received_;
            emit caught(c);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

EndOnSignal::~EndOnSignal()
{
    // Past here a signal ends the program the plain way.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

QString EndOnSignal::name(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    default: return QStringLiteral("signal %1").arg(signalNumber);
    }
}

} // namespace qor::control
