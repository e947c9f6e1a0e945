// Writes pictures of both tab pages of the configuration window:
//   tlq_screenshot DIR   ->  DIR/tlq-general.png, DIR/tlq-control-logic.png,
//                            DIR/tlq-about.png, DIR/tlq-progress.png
#include "config/AboutBox.h"
#include "config/MainForm.h"
#include "config/StartForm.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    qor::config::TMainForm form;
    form.document().newConfiguration(form);
    form.setUnitPresent(true);  // as with a unit on the line
    form.show();
    QApplication::processEvents();
    const struct {
        QWidget* page;
        const char* file;
    } pages[] = {{form.TabSheet1, "tlq-general.png"}, {form.TabSheet2, "tlq-control-logic.png"}};
    for (const auto& p : pages) {
        form.PageControl1->setCurrentWidget(p.page);
        QApplication::processEvents();
        if (!form.grab().save(out.filePath(QString::fromLatin1(p.file)))) {
            std::fprintf(stderr, "cannot write %s\n", p.file);
            return 1;
        }
    }
    // The small windows too, to check their captions fit.
    form.AboutBox->refreshVersions();
    form.StartForm->start(QStringLiteral("Load Configuration from Chip Card"), 56);
    form.StartForm->setPosition(32);
    QApplication::processEvents();
    if (!form.AboutBox->grab().save(out.filePath(QStringLiteral("tlq-about.png"))) ||
        !form.StartForm->grab().save(out.filePath(QStringLiteral("tlq-progress.png")))) {
        std::fprintf(stderr, "cannot write the small windows\n");
        return 1;
    }
    return 0;
}
