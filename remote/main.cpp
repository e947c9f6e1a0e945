// Qorremote: the QOR digital's remote panel.
#include "control/EndOnSignal.h"
#include "remote/RemoteDialogs.h"
#include "remote/RemoteManual.h"
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "remote/WarningPicture.h"
#include "support/WidgetMap.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <clocale>
#include <exception>

int main(int argc, char** argv)
{
    // Answered before the application exists: no window, no display needed.
    for (int i = 1; i < argc; ++i) {
        if (const qor::InfoRequest info = qor::infoRequest(QString::fromLocal8Bit(argv[i]));
            info != qor::InfoRequest::None) {
            qor::printInfo(qor::remoteManual(), info);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Qt adopts the user's locale; value displays and skin numbers are written
    // with a decimal point whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("Qorremote");
    // No display name: on X11 it would be appended to every window title, and
    // the message boxes must read exactly "QOR" or "Error".
    QApplication::setWindowIcon(QIcon(qor::programIcon()));
    // Tests with real input find the controls through this map (QOR_WIDGET_MAP).
    qor::WidgetMap::installFromEnvironment();

    QtRemoteDialogs dialogs;
    try {
        RemoteProgram program(dialogs);
        switch (program.start(app.arguments().mid(1))) {
        case RemoteProgram::Start::BrokenSkin: return 1;
        case RemoteProgram::Start::UserEnded: return 0;
        case RemoteProgram::Start::Ready: break;
        }
        TTLQForm* w = program.mainWindow();
        QObject::connect(w, &TTLQForm::exitRequested, &app, &QApplication::quit, Qt::QueuedConnection);
        // SIGTERM and SIGINT end through the window, so the control socket's file goes too.
        qor::control::EndOnSignal endOnSignal;
        QObject::connect(&endOnSignal, &qor::control::EndOnSignal::caught, w, [w, &endOnSignal](int number) {
            w->endBySignal(qor::control::EndOnSignal::name(number), endOnSignal.received() > 1);
        });
        w->show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "QOR digital remote", e.what());
    } catch (...) {
        QMessageBox::critical(nullptr, "QOR digital remote", "Unexpected failure.");
    }
    return 1;
}
