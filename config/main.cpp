// Tlq, the configuration program: password, port search, then the window.
#include "config/MainForm.h"
#include "config/MaintenanceHooks.h"
#include "config/TlqManual.h"
#include "control/EndOnSignal.h"
#include "support/WidgetMap.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    // Answered before the application exists: no window, no display needed.
    for (int i = 1; i < argc; ++i) {
        if (const qor::InfoRequest info = qor::infoRequest(QString::fromLocal8Bit(argv[i]));
            info != qor::InfoRequest::None) {
            qor::printInfo(qor::config::tlqManual(), info);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // Qt adopts the user's locale; level texts keep a decimal point whatever
    // the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tlq"));
    // No display name: on X11 it would be appended to every window title, and
    // the captions of the window and its message boxes must read exactly as given.
    // Tests with real input find the controls through this map (QOR_WIDGET_MAP).
    qor::WidgetMap::installFromEnvironment();

    qor::config::TMainForm form;
    if (!AskPassword(nullptr))
        return 0;
    if (!form.startUp(QApplication::arguments().mid(1)))
        return 0;
    // SIGTERM and SIGINT end through the window, so the control socket's file goes too.
    qor::control::EndOnSignal endOnSignal;
    QObject::connect(&endOnSignal, &qor::control::EndOnSignal::caught, &form, [&form, &endOnSignal](int number) {
        form.endBySignal(qor::control::EndOnSignal::name(number), endOnSignal.received() > 1);
    });
    QObject::connect(&form, &qor::config::TMainForm::endRequested, &app, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
