// The editor window built from its section of the skin file: the bitmaps, every
// control's rectangle, the display font; and the knob strip all editors share.
#include "remote/editors/EditorForm.h"

#include "modules/PotMath.h"
#include "support/ProfileFile.h"
#include "remote/SkinBitmap.h"
#include "remote/SkinReader.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QMouseEvent>

namespace qor::editors {

namespace {

// Truncates the fractional pointer position to whole pixels, as the handlers take int coordinates.
int mouseX(const QMouseEvent* e) { return int(e->position().x()); }
int mouseY(const QMouseEvent* e) { return int(e->position().y()); }

// The display font: the skin's face and size, fixed pitch so that the numbers
// keep their columns. A face without fixed pitch gives way to the system's
// fixed-pitch font of the same size, as the window system would pick one.
QFont displayFontFor(const QString& face, int points)
{
    QFont f(face);
    // A size of zero or less falls back to 8 points.
    f.setPointSize(points > 0 ? points : 8);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    // QFontInfo reports the font actually matched: a proportional face such as Arial at 8 points
    // gives way to the system fixed font at 8 points.
    if (!QFontInfo(f).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(f.pointSize());
        f = fixed;
    }
    return f;
}

} // namespace

// Reads pot_bmp (default pot.bmp) from the TLQForm section and loads it from the skin file's
// folder. It stores the strip and the knob speed on the host, which every editor then shares. It
// returns false, leaving the host untouched, when the picture does not load. addPot reads the
// strip's height, so this must run before editors are built.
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

// The order of creation is the stacking order, since later children lie above earlier ones:
// background, extra rectangles, close button, switch, buttons, pots, displays. On a failed load no
// control is made, every pointer stays null and skinOk_ stays false, so FormShow and ShowModal do
// nothing.
void TEditorForm::build(const QString& skinFile)
{
    const QFileInfo info(skinFile);
    ProfileFile ini(info.absoluteFilePath(), MaxSkinFileSize);
    SkinReader r(ini);
    const QString S = def_.section;

    const QString resting = r.string(S, "bmp_unselect", def_.bmpUnselect);
    const QString lit = r.string(S, "bmp_select", def_.bmpSelect);
    // A skin file that is too large is treated like a missing bitmap.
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
    // The window takes exactly the size of the resting bitmap.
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

    // An editor without a default rectangle for the switch gets none; onOffSwitch stays null and
    // showControls skips it.
    if (def_.onoffDefault) {
        onOffSwitch = new EditorControl(this, r.rect(S, "onoff_position", def_.onoffDefault).toQRect());
        onOffSwitch->onDown = [this](QMouseEvent* e) { OnOffMouseDown(e->button()); };
    }

    for (const RectKey& k : def_.buttons)
        buttons.push_back(new EditorControl(this, r.rect(S, k.key, k.rectDefault).toQRect()));

    for (size_t i = 0; i < def_.pots.size(); ++i) {
        // Keys count from 1: the pot at index 0 reads pot1_position.
        const QString key = QString("pot%1_position").arg(i + 1);
        pots.push_back(addPot(int(i), r.point(S, key, def_.pots[i].positionDefault).toQPoint()));
    }

    for (size_t i = 0; i < def_.displayDefaults.size(); ++i) {
        const QString key = QString("disp%1_position").arg(i + 1);
        displays.push_back(new EditorControl(this, r.rect(S, key, def_.displayDefaults[i]).toQRect()));
    }
    // One text per display, empty until ShowDisplay writes it; accessPot falls back to the
    // position number while it is empty.
    displayTexts.resize(displays.size());
    displayFont = displayFontFor(r.string(S, "font", "Arial"), r.integer(S, "font_size", 8));
    // describeControls needs every control made first, and skinOk_ is set only after it.
    describeControls();
    skinOk_ = true;
}

EditorPot* TEditorForm::addPot(int index, const QPoint& topLeft)
{
    // In window coordinates: a 2x strip's frames are twice as many pixels high.
    const int side = host_.knobStrip.isNull() ? 32 : qRound(host_.knobStrip.deviceIndependentSize().height());
    auto* pot = new EditorPot(this, QRect(topLeft, QSize(side, side)), index);
    pot->setCursor(host_.potCursor);
    // With tracking, onMove fires with no button held, so PotMouseMove must check pressed itself.
    pot->setMouseTracking(true);
    pot->onDown = [this, pot](QMouseEvent* e) {
        // leftPress is set before PotMouseDown so that onMove already sees it.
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

} // namespace qor::editors
