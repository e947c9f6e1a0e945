// The remote panel as Qorremote starts it (offscreen), with a stand-in user on stdin, so a
// test or a benchmark can run it as a process of its own and read its memory:
//   stdin:  "yes"   answers "No QOR digital connected! Continue?" with Yes
//           "ping"  the window on top is painted, then "pong" is printed
//   stdout: "asked" the question is on screen; "connected" / "disconnected" as the unit
//           answers or goes; "message <caption>|<text>" for every message box, each
//           answered at once.
//   panel_child -com tcp://127.0.0.1:4001        (working directory: the skin's folder)
#include "remote/RemoteProgram.h"
#include "remote/TLQForm.h"
#include "link/Searchu.h"
#include "tests/remote/QuietDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class PrintingDialogs : public QuietDialogs {
public:
    bool message(QWidget*, const QString& caption, const QString& text, Icon, bool) override
    {
        say("message " + caption + "|" + text);
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PrintingDialogs dialogs;
    RemoteProgram program(dialogs);
    TSearchForm* search = nullptr;
    bool asked = false;

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        search = program.searchForm();
        if (!asked && search && search->isVisible() && QApplication::activeModalWidget() == search) {
            asked = true;
            say("asked");
        }
    });
    watch.start(20);

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buf, n);
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            const QByteArray command = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (command == "yes" && search && search->isVisible()) {
                search->BitBtn1->click();
            } else if (command == "ping") {
                QWidget* top = QApplication::activeModalWidget();
                if (!top) top = program.mainWindow();
                if (top) top->grab();
                say("pong");
            }
        }
    });

    if (program.start(app.arguments().mid(1)) != RemoteProgram::Start::Ready) return 1;
    TTLQForm* w = program.mainWindow();
    say(w->unitConnected() ? "connected" : "disconnected");
    QObject::connect(&w->session, &UnitSession::connectionChanged,
                     [](bool connected) { say(connected ? "connected" : "disconnected"); });
    w->show();
    return app.exec();
}
