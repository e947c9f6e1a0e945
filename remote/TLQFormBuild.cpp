// Construction of the main window from the skin file.
#include "remote/TLQForm.h"

#include "link/LinkLost.h"
#include "remote/MainSkin.h"
#include "panel/PresetList.h"
#include "support/ProfileFile.h"
#include "remote/RemoteDialogs.h"
#include "remote/SkinBitmap.h"
#include "modules/PotMath.h"
#include "link/UnitTexts.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTime>

#include <utility>

using namespace qor;

namespace {

// Thrown by build for any skin it cannot use; caught there together with std::exception, so every
// failure ends in the same cleanup and message.
struct SkinFailure {};

} // namespace

QCursor TTLQForm::potCursor()
{
    // Drawn once, on the first call, and kept in a function-local static: a grey knob with a red
    // pointer from the centre upward, hotspot at the centre of the 32x32 picture.
    static const QCursor cursor = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(210, 210, 210));
        p.drawEllipse(QRectF(5, 5, 22, 22));
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 7));
        p.end();
        return QCursor(pm, 16, 16);
    }();
    return cursor;
}

TTLQForm::TTLQForm(const QString& skinFile, RemoteDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), dialogs_(dialogs)
{
    // Taken once, so later changes of the working directory (file dialogs) cannot
    // move the skin file or the manual.
    skinPath_ = QFileInfo(skinFile).absoluteFilePath();
    // build runs before modelChanged is connected, so any changed signal the model emits during
    // build reaches no redraw handler; build draws the list itself at its end.
    build();
    // The loss report is shown through the window's own MessageBox.
    session.tellLoss = [this] { MessageBox(linkLostText(), unittext::qorCaption(), Icon::Error, Buttons::Ok); };
    connect(&model, &qor::PanelModel::changed, this, &TTLQForm::modelChanged);
    // Queued: the token is given back deep inside the action's handler.
    connect(&Comm1, &TComm::actionsEnded, this, &TTLQForm::takeUpPendingClose, Qt::QueuedConnection);
    // Every recall is told with its source.
    connect(&model, &qor::PanelModel::recalled, this, &TTLQForm::tellRequest);
}

TTLQForm::~TTLQForm() = default;

bool TTLQForm::loadBitmap(const QString& baseDir, const QString& file, QPixmap* out)
{
    // For a high-density screen the skin's @2x picture where it has one: same
    // window coordinates, twice the pixels.
    QImage img = loadSkinPicture(baseDir, file, skinPixelRatio(), nullptr, &skinBudget_);
    // A null image means the picture could not be had; build turns that false into a broken skin.
    if (img.isNull())
        return false;
    // Converted in place: a large picture is not held twice while it loads.
    *out = QPixmap::fromImage(std::move(img));
    return !out->isNull();
}

void TTLQForm::reportBrokenSkin()
{
    if (brokenSkinShown_)
        return;  // one message is enough
    brokenSkinShown_ = true;
    // Shown with no parent window; exit(1) only tells the event loop to return 1, so the caller's
    // code still runs after this and build returns at once.
    dialogs_.message(nullptr, "Error", BrokenSkinMessage, RemoteDialogs::Icon::Stop);
    QCoreApplication::exit(1);
}

TImageControl* TTLQForm::makeButton(const QRect& r, Qt::CursorShape cursor, const QString& hint)
{
    // Every button shares the three mouse handlers, which receive the control itself to tell them
    // apart; the arrow cursor is left unset so the window's own applies.
    auto* b = new TImageControl(this, r);
    if (cursor != Qt::ArrowCursor)
        b->setCursor(cursor);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->onMouseDown = [this](TImageControl* c, QMouseEvent* e) { ButtonMouseDown(c, e); };
    b->onMouseMove = [this](TImageControl* c, QMouseEvent* e) { ButtonMouseMove(c, e); };
    b->onMouseUp = [this](TImageControl* c, QMouseEvent* e) { ButtonMouseUp(c, e); };
    buttons_.append(b);
    return b;
}

void TTLQForm::build()
{
    setWindowTitle("QOR digital");
    setObjectName("TLQForm");
    setFocusPolicy(Qt::StrongFocus);
    Comm1.Baudrate = TComm::BR19200;

    PopupMenu1 = new QMenu(this);
    CopyItem = PopupMenu1->addAction("Copy Parameters");
    PasteItem = PopupMenu1->addAction("Paste Parameters");
    // Paste starts disabled, like pasteButton below.
    PasteItem->setEnabled(false);
    connect(CopyItem, &QAction::triggered, this, [this] { CopyItemClick(popupTarget); });
    connect(PasteItem, &QAction::triggered, this, [this] {
        // A paste from the menu is ignored while the model runs an action.
        if (!busy())
            PasteItemClick(popupTarget);
    });
    // Compares the current preset; offered on its own row once it has changed.
    CompareItem = PopupMenu1->addAction("Compare with Stored\tF2");
    // Evaluated each time the menu opens: Compare is enabled only when the menu was opened on the
    // selected row and that preset is being compared or has changes, e.g. a right-click on another
    // row leaves it greyed; the text offers the way back while comparing.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        const int c = model.selected();
        CompareItem->setEnabled(c >= 0 && popupTarget == c && (model.comparing() || marks.changed(c)));
        CompareItem->setText(model.comparing() ? "Back to Edited\tF2" : "Compare with Stored\tF2");
    });
    connect(CompareItem, &QAction::triggered, this, [this] { ToggleCompare(); });

    bool failed = false;
    try {
        // A file over MaxSkinFileSize is refused as a broken skin before anything in it is parsed.
        const ProfileFile ini(skinPath_, MaxSkinFileSize);
        if (ini.tooLarge())
            throw SkinFailure{};
        SkinReader reader(ini);
        MainSkin m = readMainSkin(reader);
        // Bitmap names are relative to the skin's folder (the working directory at start).
        const QString dir = QFileInfo(skinPath_).absolutePath();

        skinVersion_ = m.version;

        QPixmap pot;
        // The four pictures load in order and the first one that fails stops the rest.
        if (!loadBitmap(dir, m.bmpUnselect, &bmpUnselect_) ||
            !loadBitmap(dir, m.bmpSelect, &bmpSelect_) ||
            !loadBitmap(dir, m.bmpInactive, &bmpInactive_) ||
            !loadBitmap(dir, m.potBmp, &pot))
            throw SkinFailure{};
        // Every state shows the part under a control: a lit or inactive
        // picture of another size would show the wrong pixels.
        // Sizes in window coordinates: a 2x picture beside a 1x one is fine.
        const QSize windowSize = bmpUnselect_.deviceIndependentSize().toSize();
        // E.g. a 2x picture of 1600x1200 pixels has a window size of 800x600 and so matches a 1x
        // picture of 800x600.
        if (bmpSelect_.deviceIndependentSize().toSize() != windowSize
            || bmpInactive_.deviceIndependentSize().toSize() != windowSize)
            throw SkinFailure{};
        // Called once the window size is known and before any rectangle from m becomes a control.
        cutRectsTo(m, windowSize);
        // The knob picture is kept only after every size check has passed.
        potBitmap = pot;
        potMoveVelocity = editors::knobSpeed(m.potMoveVelocity);

        move(m.position.x, m.position.y);
        setFixedSize(windowSize);

        // The background covers the whole window and is made first, so every control made after it
        // lies above it; its mouse events go to the Form handlers.
        background = new TImageControl(this, QRect(QPoint(0, 0), windowSize));
        background->setPicture(bmpUnselect_);
        background->onMouseDown = [this](TImageControl*, QMouseEvent* e) { FormMouseDown(e); };
        background->onMouseMove = [this](TImageControl*, QMouseEvent* e) { FormMouseMove(e); };
        background->onMouseUp = [this](TImageControl*, QMouseEvent* e) { FormMouseUp(e); };

        if (!loadBitmap(dir, m.blueHandBmp, &blueHand_))
            throw SkinFailure{};
        blueHandX_ = m.blueHandX;

        // The module images get no mouse handlers here; ShowModuleChain attaches them the first
        // time it draws the row.
        for (int i = 0; i < ModuleSlots; ++i) {
            deviceRects_[i] = m.device[size_t(i)].toQRect();
            auto* img = new TImageControl(this, deviceRects_[i]);
            moduleImages[i] = img;
        }

        onOffArea_ = m.onOff.toQRect();
        editArea_ = m.editButton.toQRect();

        exitButton = makeButton(m.exitButton.toQRect(), Qt::PointingHandCursor, "Exit!");
        infoButton = makeButton(m.infoButton.toQRect(), Qt::WhatsThisCursor,
                                "About QOR digital");
        helpButton = makeButton(m.helpButton.toQRect(), Qt::WhatsThisCursor,
                                "QOR digital ducumentation (F1)");
        loadQorButton = makeButton(m.loadQorButton.toQRect(), Qt::PointingHandCursor, {});
        saveQorButton = makeButton(m.saveQorButton.toQRect(), Qt::PointingHandCursor, {});
        loadDiskButton = makeButton(m.loadDiskButton.toQRect(), Qt::PointingHandCursor, {});
        saveDiskButton = makeButton(m.saveDiskButton.toQRect(), Qt::PointingHandCursor, {});
        saveCardButton = makeButton(m.saveCardButton.toQRect(), Qt::PointingHandCursor, {});

        textOrigin_ = m.presetTextPosition.toQPoint();
        rowFont_ = QFont(m.presetFont);
        // std::max keeps a zero or negative size from the skin away from setPointSize, which needs
        // a positive size.
        rowFont_.setPointSize(std::max(1, m.presetFontSize));
        for (int i = 0; i < PresetRows; ++i) {
            auto* row = new TImageControl(this, m.preset[size_t(i)].toQRect());
            row->setCursor(Qt::PointingHandCursor);
            // Tracking lets ImageP1MouseMove see the mouse move with no button held.
            row->setMouseTracking(true);
            row->onMouseDown = [this](TImageControl* c, QMouseEvent* e) { ImageP1MouseDown(c, e); };
            row->onMouseMove = [this](TImageControl* c, QMouseEvent* e) { ImageP1MouseMove(c, e); };
            presetRows[i] = row;
        }

        // Made after the module images, so it lies above the row when shown.
        inactiveCover = new TImageControl(this, m.inactiveCover.toQRect());
        inactiveCover->drawFrom(bmpInactive_);

        // Placeholders are in place before ShowPresetList first draws the rows at the end of
        // build.
        model.startWithPlaceholders();

        waitbar = new TImageControl(this, m.waitbar.toQRect());
        // Draws the empty bar: step 0 paints only the resting picture.
        ShowWaitbar(0, 1);

        const QRect nameRect = m.nameEdit.toQRect();
        QFont nameFont(m.nameEditFont);
        nameFont.setPointSize(std::max(1, m.nameEditFontSize));
        nameEdit = new QLineEdit(this);
        nameEdit->setGeometry(nameRect);
        nameEdit->setMaxLength(PresetRecord::MaxNameLength);
        nameEdit->setFont(nameFont);
        nameEdit->hide();
        // Keys typed in the box reach eventFilter first.
        nameEdit->installEventFilter(this);
        nameLabel = new TImageControl(this, nameRect);
        nameLabel->setFont(nameFont);
        // The box stays hidden; a double-click on the label lying over the same rectangle starts
        // the edit.
        nameLabel->onDoubleClick = [this](TImageControl* c, QMouseEvent*) { StartNameEdit(c); };

        nameEditButton = makeButton(m.nameEditButton.toQRect(), Qt::PointingHandCursor, {});
        nameEditButton->setToolTip(QString());  // "edit preset name": hint display off
        copyButton = makeButton(m.copyButton.toQRect(), Qt::PointingHandCursor,
                                "copy preset parameters");
        pasteButton = makeButton(m.pasteButton.toQRect(), Qt::PointingHandCursor,
                                 "paste preset parameters");
        pasteButton->setEnabled(false);
        pasteArmedPoint_ = m.pasteArmed.toQPoint();

        const QRect holderRect = m.holderNameEdit.toQRect();
        QFont holderFont(m.holderFont);
        holderFont.setPointSize(std::max(1, m.holderFontSize));
        holderEdit = new QLineEdit(this);
        holderEdit->setGeometry(holderRect);
        // The holder name is capped at 19 characters.
        holderEdit->setMaxLength(19);
        holderEdit->setFont(holderFont);
        holderEdit->hide();
        holderEdit->installEventFilter(this);
        holderLabel = new TImageControl(this, holderRect);
        holderLabel->setFont(holderFont);
        holderLabel->onDoubleClick = [this](TImageControl* c, QMouseEvent*) { StartNameEdit(c); };

        scrollUpButton = makeButton(m.scrollUp.toQRect(), Qt::ArrowCursor, {});
        scrollDownButton = makeButton(m.scrollDown.toQRect(), Qt::ArrowCursor, {});
        elevator = new TImageControl(this, m.elevator.toQRect());
        elevator->drawFrom(bmpSelect_);
        elevator->onMouseDown = [this](TImageControl*, QMouseEvent* e) { ElevatorMouseDown(e); };
        elevator->onMouseMove = [this](TImageControl*, QMouseEvent* e) { ElevatorMouseMove(e); };
        elevator->onMouseUp = [this](TImageControl*, QMouseEvent* e) { ElevatorMouseUp(e); };

        elevatorTop_ = m.elevatorTop;
        elevatorBottom_ = m.elevatorBottom - elevator->height() + 1;
        // Needs both bounds set and the model's offset.
        PlaceElevator();
    } catch (const SkinFailure&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        // Set explicitly, so a failed build always reports false.
        skinOk_ = false;
        // The pictures already loaded are no use now; the message need not wait on them.
        bmpUnselect_ = bmpSelect_ = bmpInactive_ = blueHand_ = potBitmap = QPixmap();
        reportBrokenSkin();
        return;
    }

    // Edit boxes lie above every image control.
    nameEdit->raise();
    holderEdit->raise();

    // Runs only after a good build; it creates focusFrame, which the access updates wait for.
    describeControls();
    ShowPresetList();
    nameLabel->drawFrom(bmpUnselect_);

    // Taken here, against the working directory as it is during construction.
    manualPath_ = QDir::current().absoluteFilePath("VADu_ruvuzo.zed");
    // Set last: only a build that got through every step reports true.
    skinOk_ = true;
}
