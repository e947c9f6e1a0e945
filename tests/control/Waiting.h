#pragma once
// What the control tests share: waiting with the event loop running (a session's timers
// and sockets go on), and a port search that goes on without a unit.
#include "link/PortSearch.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

// Sleeps in the event loop until `done` or `ms` passed.
template <class F>
bool waitUntil(F done, int ms, QObject* wakeOn = nullptr, const char* signal = nullptr)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done() && deadline.isActive()) {
        QEventLoop loop;
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer tick;  // the state may change without a signal to this loop
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        tick.start(20);
        if (wakeOn && signal) QObject::connect(wakeOn, signal, &loop, SLOT(quit()));
        loop.exec();
    }
    return done();
}

struct QuietSearch : SearchUi {
    void clearLog() override {}
    void addLog(const QString&) override {}
    bool askContinue() override { return true; }
};

struct QorctlResult {
    int exitCode = -1;  // -1: ended by a signal
    QString out, err;
};

// `qorctl -q -com 3 ARGS` run beside a program under test; the event loop goes on meanwhile
// (that program's log, the simulator).
inline QorctlResult qorctlBeside(const QProcessEnvironment& env, const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", QStringList{"-q", "-com", "3"} + args);
    waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
