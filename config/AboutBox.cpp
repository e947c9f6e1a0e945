/*
 * Builds a fixed-size information dialog from absolutely placed labels and fills in the version
 * lines each time it is shown. showEvent calls refreshVersions, which asks the unit over comm_ for
 * its firmware version and writes the program's version text. fitLabels then widens the labels,
 * the panel and the window when the texts outgrow the drawn layout.
 */
#include "config/AboutBox.h"

#include "config/DialogFont.h"

#include "link/Comm.h"
#include "link/Commands.h"
#include "link/FirmwareVersionQuery.h"
#include "link/ProgramVersion.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace qor::config {

QString programVersionText()
{
    return versionText("Configuration Software", programVersion);
}

TAboutBox::TAboutBox(TComm& comm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      comm_(comm)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setFont(dialogFont());
    setFixedSize(249, 199);

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 233, 137);

    auto* icon = new QLabel(panel);
    icon->setGeometry(8, 8, 32, 32);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));

    // The two version texts below are placeholders that refreshVersions overwrites on each show.
    ProductName = new QLabel(QStringLiteral("BRINDLESK REZorerove"), panel);
    ProductName->setGeometry(64, 8, 167, 16);
    Version = new QLabel(QStringLiteral("Configuration Software 1.00"), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(64, 24, 167, 16);
    IVersion = new QLabel(QStringLiteral("REZorerove Software 1.00"), panel);
    IVersion->setObjectName(QStringLiteral("IVersion"));
    IVersion->setGeometry(64, 40, 167, 16);

    const char* lines[4] = {"Brindlesk Audio Systems GmbH", "Kelterweg 12", "Brindelheim, Germany",
                            "www.brindlesk-audio.example"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(QString::fromLatin1(lines[i]), panel);
        l->setGeometry(8, 64 + 16 * i, 217, 16);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(88, 158, 65, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::refreshVersions()
{
    // With no answer the firmware line keeps its last text; the numbers print in hex, so 1 and
    // 0x10 show as "1.10".
    if (const auto v = qor::QueryFirmwareVersion(comm_))
        IVersion->setText(QString::asprintf("REZorerove Software %x.%02x", v->first, v->second));
    Version->setText(programVersionText());
    fitLabels();
}

void TAboutBox::fitLabels()
{
    // Where the desktop's font is wider than the one the window was drawn for, a label
    // grows to its text, and the panel and the window grow with the widest one.
    QWidget* panel = Version->parentWidget();
    // inside is the first pixel right of the panel's contents; a label reaching past it sets how
    // much everything grows.
    const int inside = panel->contentsRect().right() + 1;
    int right = inside;
    for (QLabel* l : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // The icon label holds only a pixmap and has no text, so it never widens the panel.
        if (l->text().isEmpty())
            continue;
        l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
        right = std::max(right, l->x() + l->width());
    }
    const int grow = right - inside;
    // With 20 pixels to grow, the panel and the window gain 20 and the OK button moves 10, half
    // the growth, to keep its place relative to the middle.
    if (grow > 0) {
        panel->resize(panel->width() + grow, panel->height());
        setFixedSize(width() + grow, height());
        OKButton->move(OKButton->x() + grow / 2, OKButton->y());
    }
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Refreshing before the base show makes every opening ask the unit again and lay out with the
    // current texts.
    refreshVersions();
    QDialog::showEvent(event);
}

}  // namespace qor::config
