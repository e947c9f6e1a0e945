#include "support/OpenDocument.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <vector>

#ifdef Q_OS_WIN
#include <QDesktopServices>
#include <QUrl>
#endif

namespace qor {

namespace {

#ifndef Q_OS_WIN
// Openers still running when their wait ended (viewers in the foreground).
// Never destroyed: a QProcess going away would kill its viewer, and the
// manual stays open after the program ends.
std::vector<QProcess*>& viewers()
{
    static auto* list = new std::vector<QProcess*>;
    return *list;
}
#endif

}  // namespace

OpenStatus whyNotOpened(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isReadable() ? OpenStatus::NoViewer : OpenStatus::Missing;
}

OpenStatus openLocalDocument(const QString& path, int waitMs)
{
    if (whyNotOpened(path) == OpenStatus::Missing)
        return OpenStatus::Missing;
#ifdef Q_OS_WIN
    Q_UNUSED(waitMs);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? OpenStatus::Opened : OpenStatus::NoViewer;
#else
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return OpenStatus::NoViewer;

    // Not parented: a viewer still running when the wait ends must outlive
    // this call and the program.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process->start();
    if (!process->waitForStarted(waitMs)) {
        delete process;
        return OpenStatus::NoViewer;
    }
    timer.start(waitMs);
    // Repaints and timers run; clicks and keys wait, so a second F1 cannot
    // start another opener inside this one.
    if (process->state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (process->state() != QProcess::NotRunning) {
        // Still showing the file: leave it running, kept in the list of
        // viewers until it ends.
        viewers().push_back(process);
        QObject::connect(process, &QProcess::finished, process, [process] {
            std::erase(viewers(), process);
            process->deleteLater();
        });
        return OpenStatus::Opened;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return ok ? OpenStatus::Opened : OpenStatus::NoViewer;
#endif
}

QString manualOpenFailureText(OpenStatus status, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    if (status == OpenStatus::Missing)
        return QStringLiteral("The manual could not be opened:\n%1\nThis file does not exist. "
                              "Reinstall the program or copy the manual into the program's folder.")
            .arg(file);
    return QStringLiteral("The manual could not be opened:\nno viewer is associated with it on this "
                          "computer. Open this file by hand in a web browser:\n%1")
        .arg(file);
}

}  // namespace qor
