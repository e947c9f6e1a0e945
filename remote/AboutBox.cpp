/*
 * Builds the fixed-size info dialog with absolute geometry inside a sunken panel, and fills in the
 * skin and program versions at construction. Texts set through setFitted shrink to fit the panel
 * width. The unit firmware line keeps its placeholder until FormShow runs the supplied query and
 * gets an answer. The link label opens its own text as an address on a left-button release, which
 * the dialog's event filter catches.
 */
#include "remote/AboutBox.h"

#include "remote/ProgramVersion.h"
#include "remote/WarningPicture.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

// Places a label at x,y in parent, which owns it, and sizes the label to its text.
QLabel* label(QWidget* parent, int x, int y, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Sets the text and, where the desktop's font is wider than the window was laid out
// for, shrinks the label's font until the text fits inside the panel.
void setFitted(QLabel* l, const QString& text)
{
    l->setText(text);
    QFont f = l->font();
    // Room runs from the label's left edge to 4 pixels short of the parent's right edge, so in the
    // 233-wide panel a label at x 64 gets 165 pixels. Shrinking goes in half-point steps and stops
    // at 5 points even if the text still does not fit.
    const int room = l->parentWidget()->width() - l->x() - 4;
    while (QFontMetrics(f).horizontalAdvance(text) > room && f.pointSizeF() > 5.0)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    l->setFont(f);
    l->adjustSize();
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent, float skinVersion, FirmwareQuery queryFirmware)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      queryFirmware_(std::move(queryFirmware))
{
    setObjectName("AboutBox");
    setWindowTitle("Info");
    // Every child below is placed by absolute coordinates inside this size.
    setFixedSize(249, 218);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 233, 153);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    OKButton = new QPushButton("OK", this);
    OKButton->setGeometry(88, 174, 65, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProgramIcon->setPixmap(qor::programIcon());

    ProductName = label(Panel1, 64, 8, "BRINDLESK QOR digital");
    Version = label(Panel1, 64, 24, "QOR Remote Software 0.00");
    IVersion = label(Panel1, 64, 40, "QOR digital Software 0.00");
    Comments = label(Panel1, 8, 80, "QOR digital desktop software");
    Comments->setWordWrap(true);
    Label1 = label(Panel1, 8, 96, "Remote panel for the QOR digital");
    Label2 = label(Panel1, 8, 112, "Free software, without warranty");
    Label4 = label(Panel1, 8, 128, "https://example.org/qor-digital");
    Label4->setStyleSheet("color: blue; text-decoration: underline;");
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->installEventFilter(this);
    INIVersion = label(Panel1, 64, 56, "QOR.INI Version 0.00");

    // The "%2.2f" format gives two decimals, so a skin version of 1.5 prints as 1.50.
    setFitted(INIVersion, QString::asprintf("QOR.INI Version %2.2f", double(skinVersion)));
    setFitted(Version, qor::remoteSoftwareVersionText());

    // Centres the dialog on the primary screen; with no screen the position is left to Qt.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TAboutBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Focus is set after the base handler so the OK button holds it once the dialog is shown.
    OKButton->setFocus();
}

void TAboutBox::FormShow()
{
    // With no query, or a query that answers nothing, the firmware line keeps its placeholder. The
    // bytes print in hex as in readFirmware: 2 and 0x16 give "2.16".
    if (!queryFirmware_)
        return;
    if (auto v = queryFirmware_()) {
        setFitted(IVersion, QString::asprintf("QOR digital Software %x.%02x", unsigned(v->first), unsigned(v->second)));
    }
}

void TAboutBox::Label4Click()
{
    // The address opened is the label's displayed text itself.
    QDesktopServices::openUrl(QUrl(Label4->text()));
}

bool TAboutBox::eventFilter(QObject* o, QEvent* e)
{
    // Only a left-button release on the link label is handled and consumed; every other event goes
    // on to QDialog.
    if (o == Label4 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        Label4Click();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
