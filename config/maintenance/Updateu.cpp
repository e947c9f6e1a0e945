/*
 * Builds the firmware update dialog with fixed geometry and runs FirmwareUpdater when "&Yes" is
 * clicked. FormUi turns the updater's callbacks into window actions: progress goes to the shared
 * progress window, stop boxes to the MessageBoxes service and the success text to the parent main
 * window's status line. BitBtn1Click holds a session token for the length of the run, and reject
 * and closeEvent check it so the dialog cannot close until the run returns. showUpdateForm shows
 * it modally.
 */
#include "config/maintenance/Updateu.h"

#include "config/StartForm.h"
#include "config/maintenance/MessageBoxes.h"
#include "support/HomePath.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QPushButton>
#include <QPainter>

#include <algorithm>

namespace qor {

// Holds a reference to its form; the form owns it through ui_, so it never outlives the form.
class TUpdateForm::FormUi : public UpdateUi {
public:
    explicit FormUi(TUpdateForm& form) : form_(form) {}

    void progressShow(const QString& text, int maximum) override { form_.progress_.start(text, maximum); }
    void progressPosition(int position) override { form_.progress_.setPosition(position); }
    void progressHide() override { form_.progress_.finish(); }
    // Goes through boxes_, which setMessageBoxes may replace.
    void stop(const QString& text, const QString& caption) override { form_.boxes_->stop(&form_, text, caption); }
    void buttonsEnabled(bool enabled) override
    {
        form_.BitBtn1->setEnabled(enabled);
        form_.BitBtn2->setEnabled(enabled);
    }
    // Lets queued events be handled while run blocks inside BitBtn1Click; this is how clicks,
    // Escape and close requests can arrive mid-update.
    void processEvents() override { QApplication::processEvents(); }
    void progressText(const QString& text) override { form_.progress_.setText(text); }
    void progressCancellable(bool on) override { form_.progress_.setCancellable(on); }
    bool cancelRequested() override { return form_.progress_.cancelRequested(); }
    // The update window closes on success: the main window's status line says so.
    void confirm(const QString& text) override
    {
        // With any other parent the text is dropped; 15000 ms is how long it stays.
        if (auto* main = qobject_cast<QMainWindow*>(form_.parentWidget()))
            main->statusBar()->showMessage(text, 15000);
    }

private:
    TUpdateForm& form_;
};

namespace {

// The layout was made for a narrow 16-pixel font; where the system's font is
// wider, step the size down until the whole text fits its rectangle.
QLabel* textLabel(QWidget* parent, const char* name, const QRect& r, const QString& text, int pixels, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont f = l->font();
    f.setBold(bold);
    // Tries 16, 15, … down to 8 pixels and stops at the first size whose word-wrapped text fits
    // both width and height; if none fits, 8 stays.
    for (int px = pixels; px >= 8; --px) {
        f.setPixelSize(px);
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, text);
        if (need.width() <= r.width() && need.height() <= r.height()) break;
    }
    l->setFont(f);
    return l;
}

// Yellow warning triangle with an exclamation mark, drawn so that no artwork
// file is needed.
QPixmap warningPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Corners sit 4 pixels in at the top and sides and 8 at the bottom, leaving room for the
    // 4-pixel pen.
    const QPolygonF tri{QPointF(size / 2.0, 4), QPointF(size - 4, size - 8), QPointF(4, size - 8)};
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 214, 0));
    p.drawPolygon(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(size / 2.0 - 5, size * 0.32, 10, size * 0.34), 4, 4);
    p.drawEllipse(QPointF(size / 2.0, size * 0.77), 6, 6);
    return pm;
}

} // namespace

// Members are built in declaration order and ui_ is declared before updater_, so *ui_ already
// exists when the updater takes it; swapping those declarations would hand over a null pointer's
// target.
TUpdateForm::TUpdateForm(TComm& comm, config::TStartForm& progress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      progress_(progress),
      boxes_(&MessageBoxes::standard()),
      ui_(std::make_unique<FormUi>(*this)),
      comm_(comm),
      updater_(comm, *ui_)
{
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowTitle(QStringLiteral("Update Firmware"));
    setFixedSize(505, 448);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 505, 409);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 100, 100);
    Image1->setPixmap(warningPicture(100));
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    Label1 = new QLabel(QStringLiteral("Warning !"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(136, 24, 281, 72);
    Label1->setAlignment(Qt::AlignCenter);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(64);
    Label1->setFont(big);
    // Where the desktop's face is wider than the one the heading was drawn for, the
    // heading grows about its centre instead of losing its ends.
    QRect heading(QPoint(), Label1->sizeHint().expandedTo(Label1->size()));
    heading.moveCenter(Label1->geometry().center());
    Label1->setGeometry(heading);

    Label2 = textLabel(Panel1, "Label2", QRect(16, 128, 451, 40),
                       QStringLiteral("You are about to update the firmware of your QOR digital. Please make sure that "
                                      "you read the update instructions carefully. "),
                       16);
    Label3 = textLabel(Panel1, "Label3", QRect(16, 184, 456, 40),
                       QStringLiteral("Using the wrong file for an update will corrupt the function of QOR digital and "
                                      "unavoidably cause the need for a factory overhaul! "),
                       16);
    Label4 = textLabel(Panel1, "Label4", QRect(16, 240, 473, 40),
                       QStringLiteral("(In case you just want to activate a new configuration of QOR digital  press F1 "
                                      "and read \"Load Setups on the QOR digital\".)"),
                       16);
    Label5 = textLabel(Panel1, "Label5", QRect(16, 304, 443, 40),
                       QStringLiteral("For security reasons, please enter full path and filename of the update file "
                                      "manually:"),
                       16);

    // One size for the four paragraphs: the smallest that fits them all.
    int px = 16;
    // Each label was fitted alone; taking the smallest size keeps the four paragraphs alike.
    for (QLabel* l : {Label2, Label3, Label4, Label5}) px = std::min(px, l->font().pixelSize());
    for (QLabel* l : {Label2, Label3, Label4, Label5}) {
        QFont f = l->font();
        f.setPixelSize(px);
        l->setFont(f);
    }

    FileEdit = new QLineEdit(Panel1);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setGeometry(16, 352, 473, 21);

    Label6 = textLabel(Panel1, "Label6", QRect(168, 384, 159, 20), QStringLiteral("Are you really sure?"), 16, true);

    BitBtn1 = new QPushButton(QStringLiteral("&Yes"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(104, 416, 81, 25);
    // With "&No" as the default button, Enter in the path field rejects instead of starting an
    // update.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TUpdateForm::BitBtn1Click);

    BitBtn2 = new QPushButton(QStringLiteral("&No"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(304, 416, 81, 25);
    BitBtn2->setDefault(true);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    FileEdit->setFocus();
}

TUpdateForm::~TUpdateForm() = default;

void TUpdateForm::BitBtn1Click()
{
    // processEvents during a run can deliver a second click; this keeps the update from starting
    // twice.
    if (updating()) return;
    // updating() is true from here until release, which gates reject and closeEvent.
    updateToken_ = SessionToken::join(comm_);
    // ExpandHome is applied to the typed path; the job result is converted to UpdateResult for
    // lastResult().
    lastResult_ = updateResult(updater_.run(ExpandHome(FileEdit->text())));
    updateToken_.release();
    // Only success closes the window; after a failure it stays open with the result kept.
    if (lastResult_ == UpdateResult::Done) accept();
}

void TUpdateForm::reject()
{
    // Escape and "&No" both arrive here and are ignored while the update runs.
    if (!updating()) QDialog::reject();
}

void TUpdateForm::closeEvent(QCloseEvent* e)
{
    // The title bar's close request is refused in the same case.
    if (updating())
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void showUpdateForm(QWidget* parent, TComm& comm, config::TStartForm& progress)
{
    // The form lives on the stack: exec blocks until it closes, and it is destroyed on return.
    TUpdateForm form(comm, progress, parent);
    form.exec();
}

} // namespace qor
