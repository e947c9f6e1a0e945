// qorctl run as a user runs it from a shell: in a working folder, the simulated
// unit's ports in QOR_PORT_DIR, the words passed as bytes (so a file name need
// not be valid text), and optionally a file-size limit as `ulimit -f` sets it
// (with the signal the limit raises at its default, as a shell leaves it).
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/resource.h>

struct QorctlRun {
    int exitCode = -1;  // -1: killed by a signal
    QString out, err;
};

inline QorctlRun runQorctl(const QString& workDir, const QString& portDir, const QList<QByteArray>& words,
                           rlim_t fileSizeLimit = 0, int timeoutMs = 280000)
{
    // exec "$0" "$(printf '\ooo...')" ...: each word rebuilt byte for byte by the shell.
    QByteArray script = "exec \"$0\"";
    for (const QByteArray& w : words) {
        script += " \"$(printf '";
        for (const char c : w) script += "\\" + QByteArray::number(static_cast<unsigned char>(c), 8);
        script += "')\"";
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_PORT_DIR", portDir);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.setChildProcessModifier([fileSizeLimit] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (fileSizeLimit > 0) {
            rlimit l{};
            getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &l);
        }
    });
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QString::fromLatin1(script), qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl"});
    if (!p.waitForFinished(timeoutMs)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}
