// Tlq, the configuration program: password, port search, then the window.
#include "config/MainForm.h"
#include "config/MaintenanceHooks.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tlq"));
    QApplication::setApplicationDisplayName(QStringLiteral("QOR digital Configuration"));

    qor::config::TMainForm form;
    if (!AskPassword(nullptr))
        return 0;
    if (!form.startUp(QApplication::arguments().mid(1)))
        return 0;
    form.show();
    return app.exec();
}
