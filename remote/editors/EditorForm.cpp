#include "remote/editors/EditorForm.h"

#include "link/LinkGate.h"
#include "link/Comm.h"
#include "presets/PresetRecord.h"
#include "support/ProfileFile.h"
#include "remote/SkinBitmap.h"
#include "remote/SkinReader.h"
#include "modules/ModuleKinds.h"
#include "modules/PotMath.h"
#include "support/AccessibleControl.h"
#include "support/FocusFrame.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace qor::editors {

namespace {

constexpr int DragStripHeight = 32;  // a press at or above this y starts a window drag

int mouseX(const QMouseEvent* e) { return int(e->position().x()); }
int mouseY(const QMouseEvent* e) { return int(e->position().y()); }

// The display font: the skin's face and size, fixed pitch so that the numbers
// keep their columns. A face without fixed pitch gives way to the system's
// fixed-pitch font of the same size, as the window system would pick one.
QFont displayFontFor(const QString& face, int points)
{
    QFont f(face);
    f.setPointSize(points > 0 ? points : 8);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(f).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(f.pointSize());
        f = fixed;
    }
    return f;
}

} // namespace

bool loadKnobStrip(const QString& skinFile, EditorHost& host)
{
    const QFileInfo info(skinFile);
    ProfileFile ini(info.absoluteFilePath(), MaxSkinFileSize);
    const QImage strip =
        loadSkinPicture(info.absolutePath(), ini.readString("TLQForm", "pot_bmp", "pot.bmp"), skinPixelRatio());
    if (strip.isNull())
        return false;
    host.knobStrip = QPixmap::fromImage(strip);
    host.knobSpeed = knobSpeed(ini.readInt("TLQForm", "pot_move_velocity", 1));
    return true;
}

TEditorForm::TEditorForm(const EditorDef& def, const QString& skinFile, EditorHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), def_(def), host_(host)
{
    setObjectName(def.formName);
    setFocusPolicy(Qt::StrongFocus);
    build(skinFile);
}

TEditorForm::~TEditorForm()
{
    if (lastKnob())
        host_.lastKnobTouched = nullptr;  // never leave the host pointing into a gone window
}

void TEditorForm::build(const QString& skinFile)
{
    const QFileInfo info(skinFile);
    ProfileFile ini(info.absoluteFilePath(), MaxSkinFileSize);
    SkinReader r(ini);
    const QString S = def_.section;

    const QString resting = r.string(S, "bmp_unselect", def_.bmpUnselect);
    const QString lit = r.string(S, "bmp_select", def_.bmpSelect);
    if (ini.tooLarge() || !bitmaps_.load(info.absolutePath(), resting, lit, QString(), host_.skinBudget,
                                                       skinPixelRatio())) {
        skinOk_ = false;
        if (host_.brokenSkin)
            host_.brokenSkin(BrokenSkinMessage);
        else
            QMessageBox::critical(nullptr, "Error", BrokenSkinMessage);
        return;
    }
    const SkinPoint position = r.point(S, "position", "0,0");
    setFixedSize(bitmaps_.size());
    move(position.toQPoint());
    r.cutRectsTo(bitmaps_.size());

    background = new EditorControl(this, QRect(QPoint(0, 0), bitmaps_.size()));
    background->setPicture(bitmaps_.pixmap(SkinState::Resting));
    background->onDown = [this](QMouseEvent* e) { BackMouseDown(mouseX(e), mouseY(e)); };
    background->onMove = [this](QMouseEvent* e) { BackMouseMove(mouseX(e), mouseY(e)); };
    background->onUp = [this](QMouseEvent*) { BackMouseUp(); };

    for (const RectKey& k : def_.rectsBefore)
        extraRects.push_back(new EditorControl(this, r.rect(S, k.key, k.rectDefault).toQRect()));

    closeButton = new EditorControl(this, r.rect(S, "close_position", def_.closeDefault).toQRect());
    closeButton->setToolTip("Close!");
    closeButton->onDown = [this](QMouseEvent* e) { CloseMouseDown(e->button()); };
    closeButton->onMove = [this](QMouseEvent* e) { CloseMouseMove(mouseX(e), mouseY(e)); };
    closeButton->onUp = [this](QMouseEvent* e) { CloseMouseUp(e->button()); };

    if (def_.onoffDefault) {
        onOffSwitch = new EditorControl(this, r.rect(S, "onoff_position", def_.onoffDefault).toQRect());
        onOffSwitch->onDown = [this](QMouseEvent* e) { OnOffMouseDown(e->button()); };
    }

    for (const RectKey& k : def_.buttons)
        buttons.push_back(new EditorControl(this, r.rect(S, k.key, k.rectDefault).toQRect()));

    for (size_t i = 0; i < def_.pots.size(); ++i) {
        const QString key = QString("pot%1_position").arg(i + 1);
        pots.push_back(addPot(int(i), r.point(S, key, def_.pots[i].positionDefault).toQPoint()));
    }

    for (size_t i = 0; i < def_.displayDefaults.size(); ++i) {
        const QString key = QString("disp%1_position").arg(i + 1);
        displays.push_back(new EditorControl(this, r.rect(S, key, def_.displayDefaults[i]).toQRect()));
    }
    displayTexts.resize(displays.size());
    displayFont = displayFontFor(r.string(S, "font", "Arial"), r.integer(S, "font_size", 8));
    describeControls();
    skinOk_ = true;
}

void TEditorForm::describeControls()
{
    for (int kind = 2; kind <= 15; ++kind)
        if (const ModuleKindInfo* k = moduleKindInfo(kind); k && k->word == def_.wordIndex) {
            setAccessibleName(QString::fromLatin1(k->caption));
            break;
        }
    focusFrame = new FocusFrame(this);
    access::describe(closeButton, QAccessible::Button, "Close", "Escape");
    if (onOffSwitch) {
        access::describe(onOffSwitch, QAccessible::CheckBox, QString::fromLatin1(def_.onCaption));
        access::setChecked(onOffSwitch, false);
    }
    // The buttons are the choices' values in order; one left over is the input's phantom switch.
    size_t b = 0;
    for (const ChoiceDef& c : def_.choices)
        for (const auto& [value, name] : c.names) {
            if (b < buttons.size()) {
                access::describe(buttons[b], QAccessible::RadioButton,
                                 QString::fromLatin1(c.caption) + " " + QString::fromLatin1(name));
                access::setChecked(buttons[b], false);
            }
            ++b;
        }
    for (; b < buttons.size(); ++b) {
        access::describe(buttons[b], QAccessible::CheckBox, QString::fromLatin1(def_.onCaption));
        access::setChecked(buttons[b], false);
    }
    for (EditorPot* pot : pots) {
        access::describe(pot, QAccessible::Slider, QString::fromLatin1(def_.pots[size_t(pot->index)].caption),
                         "Tab to it, then the arrow keys turn it");
        accessPot(pot);
    }
    for (size_t i = 0; i < displays.size(); ++i)
        access::describe(displays[i], QAccessible::StaticText, QString());
}

void TEditorForm::accessPot(EditorPot* pot)
{
    const int display = def_.pots[size_t(pot->index)].display;
    const QString shown = display >= 0 && size_t(display) < displayTexts.size() && !displayTexts[size_t(display)].isEmpty()
                              ? displayTexts[size_t(display)]
                              : QString::number(pot->position);
    access::setValue(pot, shown, pot->position, PotMin, PotMax);
}

EditorPot* TEditorForm::addPot(int index, const QPoint& topLeft)
{
    // In window coordinates: a 2x strip's frames are twice as many pixels high.
    const int side = host_.knobStrip.isNull() ? 32 : qRound(host_.knobStrip.deviceIndependentSize().height());
    auto* pot = new EditorPot(this, QRect(topLeft, QSize(side, side)), index);
    pot->setCursor(host_.potCursor);
    pot->setMouseTracking(true);
    pot->onDown = [this, pot](QMouseEvent* e) {
        pot->leftPress = e->button() == Qt::LeftButton;
        PotMouseDown(pot, mouseX(e));
    };
    pot->onMove = [this, pot](QMouseEvent* e) {
        // Qt keeps the pointer for any button; a pot does so only after a left press.
        if (pot->pressed && !pot->leftPress && !pot->rect().contains(e->position().toPoint()))
            return;
        PotMouseMove(pot, mouseX(e));
    };
    pot->onUp = [this, pot](QMouseEvent*) { PotMouseUp(pot); };
    pot->onWheel = [this, pot](int notches) { PotWheel(pot, notches); };
    return pot;
}

void TEditorForm::bind(qor::PresetRecord* record, int slot)
{
    record_ = record;
    slot_ = slot;
}

int TEditorForm::slot() const
{
    if (!record_ || kind_ <= 0)
        return slot_;
    if (record_->chain(slot_) == kind_)
        return slot_;
    for (int j = 0; j < qor::PresetRecord::ChainSlots; ++j)
        if (record_->chain(j) == kind_)
            return j;
    return -1;
}

uint32_t TEditorForm::word() const
{
    if (!record_)
        return unboundWord_;
    // While the unit plays the stored side the window shows that, read-only.
    const qor::PresetRecord* r = record_;
    if (!editable() && host_.shown && host_.shown())
        r = host_.shown();
    const int i = wordIndex();
    return i == InputWordIndex ? r->inputWord() : r->moduleWord(i);
}

void TEditorForm::setWord(uint32_t w)
{
    if (!record_) {
        unboundWord_ = w;
        return;
    }
    const int i = wordIndex();
    if (i == InputWordIndex)
        record_->setInputWord(w);
    else
        record_->setModuleWord(i, w);
}

EditorPot* TEditorForm::lastKnob() const
{
    for (EditorPot* p : pots)
        if (p == host_.lastKnobTouched)
            return p;
    return nullptr;
}

void TEditorForm::ShowModal()
{
    if (!skinOk_)
        return;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    setFocus();
    if (!isVisible())
        return;
    QEventLoop loop;
    connect(this, &TEditorForm::closed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TEditorForm::closeEditor()
{
    hide();
}

void TEditorForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TEditorForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Hidden with a knob held (Escape), the knob never hears its release; with mouse
    // tracking on, merely passing over it later would turn it and send.
    releasePots();
    endEdit();  // a knob held when the window closed: its gesture is still one step
    if (!e->spontaneous())
        emit closed();
}

void TEditorForm::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = e->key();
    const std::function<void()>* panel = nullptr;
    if (mods == Qt::ControlModifier && key == Qt::Key_Z)
        panel = &host_.undo;
    else if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z)
             || (mods == Qt::ControlModifier && key == Qt::Key_Y))
        panel = &host_.redo;
    else if (mods == Qt::NoModifier && key == Qt::Key_F2)
        panel = &host_.compare;
    if (!panel) {
        FormKeyDown(key);
        return;
    }
    // Undo, redo and the comparison wait for the knob in hand to be let go; the panel
    // refuses them itself while anything talks to the unit.
    if (*panel && !gestureHeld())
        (*panel)();
}

void TEditorForm::beginEdit()
{
    editing_ = record_ != nullptr;
    if (record_)
        editBefore_ = record_->bytes;
}

void TEditorForm::endEdit()
{
    if (!editing_)
        return;
    editing_ = false;
    if (!record_ || record_->bytes == editBefore_ || !host_.edited)
        return;
    qor::PresetRecord before;
    before.bytes = editBefore_;
    host_.edited(before, def_.block, std::max(slot(), 0) + def_.slotAdd, wordIndex());
}

// ---- show ----

void TEditorForm::FormShow()
{
    if (!skinOk_)
        return;
    host_.lastKnobTouched = nullptr;
    keyControl_ = nullptr;
    if (focusFrame)
        focusFrame->hide();
    releasePots();
    showControls();
    showReadOnlyMark();
}

void TEditorForm::releasePots()
{
    for (EditorPot* p : pots)
        p->pressed = false;
}

void TEditorForm::refreshControls()
{
    showControls();
    showReadOnlyMark();
}

void TEditorForm::showReadOnlyMark()
{
    const bool readOnly = !editable();
    if (!readOnlyMark_) {
        if (!readOnly)
            return;
        // Over the drag strip, where no knob or display lies.
        readOnlyMark_ = new QLabel(QStringLiteral("B: stored, read-only (F2: back to edited)"), this);
        readOnlyMark_->setStyleSheet(QStringLiteral("QLabel { background: #c08000; color: black; padding: 1px 4px; }"));
        readOnlyMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        readOnlyMark_->adjustSize();
        readOnlyMark_->move(std::max(0, (width() - readOnlyMark_->width()) / 2), 0);
    }
    readOnlyMark_->setVisible(readOnly);
    if (readOnly)
        readOnlyMark_->raise();
}

void TEditorForm::showControls()
{
    if (onOffSwitch)
        paintLit(onOffSwitch, word() & OnBit);
    for (size_t i = 0; i < pots.size(); ++i)
        showPot(int(i));
}

void TEditorForm::showPot(int i)
{
    const uint32_t w = word();
    DrawPot(pots[size_t(i)], def_.shownPosition(i, w));
    const PotDef& s = def_.pots[size_t(i)];
    if (s.display >= 0)
        ShowDisplay(s.display, QString::fromStdString(def_.textWhenShown(i, def_.value(i, w))));
}

void TEditorForm::paintLit(EditorControl* c, bool lit)
{
    if (!c)
        return;
    c->setPicture(bitmaps_.part(lit ? SkinState::Lit : SkinState::Resting, c->geometry()));
    if (c != closeButton && c->property("qorAccessibleChecked").isValid())
        access::setChecked(c, lit);
}

// ---- pots ----

int TEditorForm::DrawPot(EditorPot* pot, int position)
{
    const int p = clampPosition(position);
    pot->position = p;
    const QPixmap& strip = host_.knobStrip;
    if (!strip.isNull() && strip.height() > 0) {
        const int side = strip.height();  // in the strip's own pixels
        const int frame = frameIndex(p, stripFrames(strip.width(), side));
        QPixmap face = strip.copy(frame * side, 0, side, side);
        face.setDevicePixelRatio(strip.devicePixelRatio());  // a 2x knob face is shown unscaled
        pot->setPicture(face);
    }
    accessPot(pot);
    return p;
}

bool TEditorForm::lineFree() const
{
    return !host_.gate || host_.gate->comm().idle();
}

bool TEditorForm::gestureHeld() const
{
    for (const EditorPot* p : pots)
        if (p->pressed)
            return true;
    return false;
}

bool TEditorForm::mayEdit() const
{
    // While a word waits for the unit, or a knob is held, other input is refused rather
    // than applied: what the editor shows is always what the unit was last sent, and a
    // gesture is one undo step.
    return editable() && lineFree() && !gestureHeld();
}

void TEditorForm::PotMouseDown(EditorPot* pot, int x)
{
    if (!editable() || !lineFree() || gestureHeld())
        return;
    beginEdit();
    pot->grab = grabOffset(x, knobSpeed(host_.knobSpeed), pot->position);
    pot->pressed = true;
    host_.lastKnobTouched = pot;
    if (keyControl_) {
        keyControl_ = pot;  // the frame follows the knob in hand
        showKeyControl();
    }
}

void TEditorForm::PotMouseMove(EditorPot* pot, int x)
{
    // A send keeps the event loop running; pot events arriving meanwhile are
    // dropped, not queued: the next move after the send picks up the pointer.
    if (!lineFree())
        return;
    if (pot->pressed) {
        const int i = pot->index;
        const PotDef& s = def_.pots[size_t(i)];
        const int p = DrawPot(pot, pointerPosition(x, knobSpeed(host_.knobSpeed), pot->grab));
        setWord(def_.moved(i, word(), p));
        const int v = def_.value(i, word());
        if (s.snap)
            DrawPot(pot, s.show(v));
        if (s.display >= 0)
            ShowDisplay(s.display, QString::fromStdString(def_.textAfterMove(i, v)));
        sendWord();
    }
}

void TEditorForm::PotMouseUp(EditorPot* pot)
{
    pot->pressed = false;
    endEdit();
}

void TEditorForm::PotWheel(EditorPot* pot, int notches)
{
    // A knob held by the mouse follows the pointer alone. Each notch is one value, so a
    // fast turn moves the knob one value a notch.
    if (!mayEdit())
        return;
    for (int i = 0; i < std::abs(notches) && mayEdit(); ++i)
        stepKnob(pot, notches > 0 ? 1 : -1, true);
}

void TEditorForm::stepLastKnob(int steps)
{
    if (!mayEdit())
        return;
    if (EditorPot* pot = lastKnob())
        stepKnob(pot, steps);
}

void TEditorForm::stepKnob(EditorPot* pot, int steps, bool byValue)
{
    // A snapping pot sits on its value grid, so a step too small to reach the
    // next value would snap straight back and the key would never move it:
    // the step goes on to the first position of the next value. The wheel steps
    // every pot so.
    const PotDef& s = def_.pots[size_t(pot->index)];
    const int v = def_.value(pot->index, word());
    if (s.snap || byValue) {
        const int dir = steps > 0 ? 1 : -1;
        for (int target = pot->position + steps; target >= PotMin && target <= PotMax && s.move(target) == v;
             target += dir)
            steps += dir;
    }
    // A step that leaves the word as it is (within one value, or at the end of
    // travel) has nothing to tell the unit: the knob turns, and no frame is sent.
    const int target = std::clamp(pot->position + steps, PotMin, PotMax);
    if (def_.moved(pot->index, word(), target) == word()) {
        host_.lastKnobTouched = pot;
        if (!s.snap && !byValue)
            DrawPot(pot, target);
        return;
    }
    PotMouseDown(pot, 0);
    PotMouseMove(pot, steps * knobSpeed(host_.knobSpeed));
    PotMouseUp(pot);
}

// ---- keyboard ----

void TEditorForm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        closeEditor();
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!pressKeyControl() && onOffSwitch)
            OnOffMouseDown(Qt::LeftButton);
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepLastKnob(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepLastKnob(-1);
        break;
    case Qt::Key_PageUp:
        stepLastKnob(10);
        break;
    case Qt::Key_PageDown:
        stepLastKnob(-10);
        break;
    default:
        break;
    }
}

std::vector<QWidget*> TEditorForm::keyStops() const
{
    std::vector<QWidget*> stops(pots.begin(), pots.end());
    if (onOffSwitch)
        stops.push_back(onOffSwitch);
    stops.insert(stops.end(), buttons.begin(), buttons.end());
    stops.push_back(closeButton);
    return stops;
}

// Tab is taken here rather than in focusNextPrevChild(), which Qt also calls when a
// focused control is disabled (the equaliser's bandwidth knob under a shelf).
bool TEditorForm::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress && tabKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::event(e);
}

bool TEditorForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && o != this && tabKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(o, e);
}

bool TEditorForm::tabKey(QKeyEvent* e)
{
    const int step = qor::tabStep(e);
    if (step == 0)
        return false;
    const bool next = step > 0;
    if (!skinOk_ || gestureHeld())
        return true;
    const std::vector<QWidget*> stops = keyStops();
    const int n = int(stops.size());
    QWidget* from = keyControl_ ? keyControl_ : static_cast<QWidget*>(lastKnob());
    const auto at = std::find(stops.begin(), stops.end(), from);
    int i = at == stops.end() ? (next ? -1 : n) : int(at - stops.begin());
    i = (i + (next ? 1 : -1) + n) % n;
    keyControl_ = stops[size_t(i)];
    // A knob reached by Tab is the one the arrow keys turn.
    for (EditorPot* p : pots)
        if (p == keyControl_)
            host_.lastKnobTouched = p;
    showKeyControl();
    return true;
}

void TEditorForm::showKeyControl()
{
    if (!focusFrame || !keyControl_)
        return;
    focusFrame->frame(keyControl_->geometry());
    if (isActiveWindow()) {
        keyControl_->installEventFilter(this);  // its Tab comes here
        keyControl_->setFocus(Qt::TabFocusReason);  // a screen reader follows the keys
    }
}

bool TEditorForm::pressKeyControl()
{
    auto* c = qobject_cast<EditorControl*>(keyControl_);
    if (!c || qobject_cast<EditorPot*>(c))
        return false;
    // The same handlers as the pointer, so the same rules hold.
    const QPointF local(c->width() / 2, c->height() / 2);
    const QPointF global(c->mapToGlobal(local.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (c->onDown)
        c->onDown(&press);
    if (c->onUp)
        c->onUp(&release);
    return true;
}

// ---- on/off, close, drag ----

void TEditorForm::OnOffMouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !onOffSwitch || !mayEdit())
        return;
    beginEdit();
    setWord(word() ^ OnBit);
    if (host_.showModuleChain)
        host_.showModuleChain();
    paintLit(onOffSwitch, word() & OnBit);
    sendWord();
    endEdit();
}

void TEditorForm::CloseMouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    closePressed = true;
    paintLit(closeButton, true);
}

void TEditorForm::CloseMouseMove(int x, int y)
{
    // The right and bottom edges count as inside.
    if (x < 0 || y < 0 || x > closeButton->width() || y > closeButton->height()) {
        paintLit(closeButton, false);
        closePressed = false;
    }
}

void TEditorForm::CloseMouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    const bool close = closePressed;
    paintLit(closeButton, false);
    closePressed = false;
    if (close)
        closeEditor();
}

void TEditorForm::BackMouseDown(int x, int y)
{
    // A grab point of 0 (the top-left pixel) means no drag.
    if (y <= DragStripHeight)
        dragOrigin = uint32_t(x) + uint32_t(y) * 65536u;
}

void TEditorForm::BackMouseMove(int x, int y)
{
    if (dragOrigin == 0)
        return;
    move(pos() + QPoint(x - int(dragOrigin & 0xFFFF), y - int(dragOrigin >> 16)));
}

void TEditorForm::BackMouseUp()
{
    dragOrigin = 0;
}

// ---- displays and commands ----

void TEditorForm::ShowDisplay(int display, const QString& text)
{
    if (display < 0 || size_t(display) >= displays.size())
        return;
    EditorControl* d = displays[size_t(display)];
    QPixmap pm = bitmaps_.part(SkinState::Resting, d->geometry());
    {
        QPainter p(&pm);
        p.setFont(displayFont);
        p.setPen(QColor(0, 255, 0));
        p.drawText(QPoint(0, QFontMetrics(displayFont).ascent()), text);
    }
    displayTexts[size_t(display)] = text;
    d->setPicture(pm);
    access::rename(d, text);
    for (EditorPot* pot : pots)
        if (def_.pots[size_t(pot->index)].display == display)
            accessPot(pot);
}

void TEditorForm::sendWord()
{
    if (!host_.send)
        return;
    if (slot() < 0) {
        // Its module left the preset (an undone paste): nothing here reaches the unit.
        closeEditor();
        return;
    }
    host_.send(def_.block, slot() + def_.slotAdd, word());
}

} // namespace qor::editors
