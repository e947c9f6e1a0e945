// Construction of the main window from the skin file.
#include "remote/TLQForm.h"

#include "remote/PresetList.h"
#include "remote/ProfileFile.h"
#include "remote/RemoteDialogs.h"
#include "remote/SkinBitmap.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

using namespace qor;

namespace {

struct SkinFailure {};

QRect rectOf(const ProfileFile& ini, const QString& section, const char* key, const char* def)
{
    return SkinRect::parse(ini.readString(section, key, def), QString(def)).toQRect();
}

} // namespace

QCursor TTLQForm::potCursor()
{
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
    build();
}

TTLQForm::~TTLQForm() = default;

bool TTLQForm::loadBitmap(const QString& baseDir, const QString& file, QPixmap* out)
{
    const QImage img = loadSkinBitmap(baseDir, file);
    if (img.isNull())
        return false;
    *out = QPixmap::fromImage(img);
    return !out->isNull();
}

void TTLQForm::reportBrokenSkin()
{
    if (brokenSkinShown_)
        return;  // one message is enough
    brokenSkinShown_ = true;
    dialogs_.message(nullptr, "Error", BrokenSkinMessage, RemoteDialogs::Icon::Stop);
    QCoreApplication::exit(1);
}

TImageControl* TTLQForm::makeButton(const QRect& r, Qt::CursorShape cursor, const QString& hint)
{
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
    busy = false;
    memory.unitActivePreset = {255, 0};

    Comm1.Baudrate = TComm::BR19200;

    PopupMenu1 = new QMenu(this);
    CopyItem = PopupMenu1->addAction("Copy Parameters");
    PasteItem = PopupMenu1->addAction("Paste Parameters");
    PasteItem->setEnabled(false);
    connect(CopyItem, &QAction::triggered, this, [this] { CopyItemClick(popupTarget); });
    connect(PasteItem, &QAction::triggered, this, [this] {
        if (!busy)
            PasteItemClick(popupTarget);
    });

    try {
        const ProfileFile ini(skinPath_);
        // Bitmap names are relative to the skin's folder (the working directory at start).
        const QString dir = QFileInfo(skinPath_).absolutePath();
        const QString S = "TLQForm";

        skinVersion_ = scanFloat(ini.readString(S, "version", "0.0"), 0.0f);

        QPixmap pot;
        if (!loadBitmap(dir, ini.readString(S, "bmp_unselect", "-"), &bmpUnselect_) ||
            !loadBitmap(dir, ini.readString(S, "bmp_select", "-"), &bmpSelect_) ||
            !loadBitmap(dir, ini.readString(S, "bmp_inactive", "-"), &bmpInactive_) ||
            !loadBitmap(dir, ini.readString(S, "pot_bmp", "pot.bmp"), &pot))
            throw SkinFailure{};
        potBitmap = pot;
        // The knob arithmetic divides by it.
        potMoveVelocity = std::max(1, ini.readInt(S, "pot_move_velocity", 1));

        const SkinPoint pos = SkinPoint::parse(ini.readString(S, "position", "0,0"), QString("0,0"));
        move(pos.x, pos.y);
        setFixedSize(bmpUnselect_.size());

        background = new TImageControl(this, QRect(QPoint(0, 0), bmpUnselect_.size()));
        background->setPicture(bmpUnselect_);
        background->onMouseDown = [this](TImageControl*, QMouseEvent* e) { FormMouseDown(e); };
        background->onMouseMove = [this](TImageControl*, QMouseEvent* e) { FormMouseMove(e); };
        background->onMouseUp = [this](TImageControl*, QMouseEvent* e) { FormMouseUp(e); };

        if (!loadBitmap(dir, ini.readString("BlueHand", "bmp", "blue.b"), &blueHand_))
            throw SkinFailure{};
        blueHandX_ = scanInt(ini.readString("BlueHand", "x", "87"), 87);

        for (int i = 0; i < ModuleSlots; ++i) {
            deviceRects_[i] = rectOf(ini, QString("Device%1").arg(i), "xy", "10,10,100,100");
            auto* img = new TImageControl(this, deviceRects_[i]);
            moduleImages[i] = img;
        }

        onOffArea_ = rectOf(ini, "OnOff", "xy", "0,19,55,49");
        editArea_ = rectOf(ini, "EditButton", "xy", "0,19,55,49");

        exitButton = makeButton(rectOf(ini, "ExitButton", "xy", "57,19,96,49"), Qt::PointingHandCursor, "Exit!");
        infoButton = makeButton(rectOf(ini, "InfoButton", "xy", "692,11,740,41"), Qt::WhatsThisCursor,
                                "About QOR digital");
        helpButton = makeButton(rectOf(ini, "HelpButton", "xy", "692,11,740,41"), Qt::WhatsThisCursor,
                                "QOR digital ducumentation (F1)");
        loadQorButton = makeButton(rectOf(ini, "LoadQORButton", "xy", "57,19,96,49"), Qt::PointingHandCursor, {});
        saveQorButton = makeButton(rectOf(ini, "SaveQORButton", "xy", "57,19,96,49"), Qt::PointingHandCursor, {});
        loadDiskButton = makeButton(rectOf(ini, "LoadDiskButton", "xy", "57,19,96,49"), Qt::PointingHandCursor, {});
        saveDiskButton = makeButton(rectOf(ini, "SaveDiskButton", "xy", "57,19,96,49"), Qt::PointingHandCursor, {});
        saveCardButton = makeButton(rectOf(ini, "SaveCardButton", "xy", "57,19,96,49"), Qt::PointingHandCursor, {});

        textOrigin_ = SkinPoint::parse(ini.readString("PresetText", "position", "0,0"), QString("0,0")).toQPoint();
        rowFont_ = QFont(ini.readString("PresetText", "font", "System"));
        rowFont_.setPointSize(std::max(1, ini.readInt("PresetText", "size", 8)));
        for (int i = 0; i < PresetRows; ++i) {
            auto* row = new TImageControl(this, rectOf(ini, QString("Preset%1").arg(i), "xy", "10,10,100,100"));
            row->setCursor(Qt::PointingHandCursor);
            row->setMouseTracking(true);
            row->onMouseDown = [this](TImageControl* c, QMouseEvent* e) { ImageP1MouseDown(c, e); };
            row->onMouseMove = [this](TImageControl* c, QMouseEvent* e) { ImageP1MouseMove(c, e); };
            presetRows[i] = row;
        }

        inactiveCover = new TImageControl(this, rectOf(ini, S, "xy", "10,10,100,100"));
        inactiveCover->drawFrom(bmpInactive_);

        // 14. All records default, named after their place in the list.
        for (int i = 0; i < ImageRecords; ++i) {
            ResetPreset(memory.presets[i]);
            memory.presets[i].setName(
                i < InternalPresets ? "PRESET " + std::to_string(i / 2 + (i % 2) * 50 + 1) : std::string());
        }

        waitbar = new TImageControl(this, rectOf(ini, "Waitbar", "xy", "15,42,780,51"));
        ShowWaitbar(0, 1);

        const QRect nameRect = rectOf(ini, "NameEdit", "xy", "0,19,55,49");
        QFont nameFont(ini.readString("NameEdit", "font", "System"));
        nameFont.setPointSize(std::max(1, ini.readInt("NameEdit", "size", 9)));
        nameEdit = new QLineEdit(this);
        nameEdit->setGeometry(nameRect);
        nameEdit->setMaxLength(PresetRecord::MaxNameLength);
        nameEdit->setFont(nameFont);
        nameEdit->hide();
        nameEdit->installEventFilter(this);
        nameLabel = new TImageControl(this, nameRect);
        nameLabel->setFont(nameFont);
        nameLabel->onDoubleClick = [this](TImageControl* c, QMouseEvent*) { StartNameEdit(c); };

        nameEditButton = makeButton(rectOf(ini, "NameEditButton", "xy", "236,50,296,69"), Qt::PointingHandCursor, {});
        nameEditButton->setToolTip(QString());  // "edit preset name": hint display off
        copyButton = makeButton(rectOf(ini, "CopyButton", "xy", "669,50,739,69"), Qt::PointingHandCursor,
                                "copy preset parameters");
        pasteButton = makeButton(rectOf(ini, "PasteButton", "xy", "741,50,781,69"), Qt::PointingHandCursor,
                                 "paste preset parameters");
        pasteButton->setEnabled(false);
        pasteArmedPoint_ = SkinPoint::parse(ini.readString("PasteButton", "xyu", "741,71"), QString("741,71")).toQPoint();

        const QRect holderRect = rectOf(ini, "HolderNameEdit", "xy", "0,19,55,49");
        QFont holderFont(ini.readString("HolderNameEdit", "font", "System"));
        holderFont.setPointSize(std::max(1, ini.readInt("HolderNameEdit", "size", 9)));
        holderEdit = new QLineEdit(this);
        holderEdit->setGeometry(holderRect);
        holderEdit->setMaxLength(19);
        holderEdit->setFont(holderFont);
        holderEdit->hide();
        holderEdit->installEventFilter(this);
        holderLabel = new TImageControl(this, holderRect);
        holderLabel->setFont(holderFont);
        holderLabel->onDoubleClick = [this](TImageControl* c, QMouseEvent*) { StartNameEdit(c); };
        memory.clearHolderName();

        scrollUpButton = makeButton(rectOf(ini, "Scrollbar", "up", "0,19,55,49"), Qt::ArrowCursor, {});
        scrollDownButton = makeButton(rectOf(ini, "Scrollbar", "down", "0,19,55,49"), Qt::ArrowCursor, {});
        elevator = new TImageControl(this, rectOf(ini, "Scrollbar", "elevator", "0,19,55,49"));
        elevator->drawFrom(bmpSelect_);
        elevator->onMouseDown = [this](TImageControl*, QMouseEvent* e) { ElevatorMouseDown(e); };
        elevator->onMouseMove = [this](TImageControl*, QMouseEvent* e) { ElevatorMouseMove(e); };
        elevator->onMouseUp = [this](TImageControl*, QMouseEvent* e) { ElevatorMouseUp(e); };
        memory.listOffset = 0;

        int ymaxmin[2] = {0, 10};
        scanInts(ini.readString("Scrollbar", "ymaxmin", "0,10"), ymaxmin, 2);
        elevatorTop_ = ymaxmin[0];
        elevatorBottom_ = ymaxmin[1] - elevator->height() + 1;
        PlaceElevator();
    } catch (const SkinFailure&) {
        skinOk_ = false;
        reportBrokenSkin();
        return;
    } catch (const std::exception&) {
        skinOk_ = false;
        reportBrokenSkin();
        return;
    }

    // Edit boxes lie above every image control.
    nameEdit->raise();
    holderEdit->raise();

    memory.internalHeader.stamp(TodayAsHeaderDate());
    for (int i = 12; i < AreaHeader::Size; ++i)  // no area CRC until a save computes it
        memory.internalHeader.bytes[i] = 0;
    memory.cardHeader = memory.internalHeader;

    memory.currentPreset = -1;
    ShowPresetList();
    nameLabel->drawFrom(bmpUnselect_);

    manualPath_ = QDir::current().absoluteFilePath("VADu_ruvuzo.zed");
    skinOk_ = true;
}
