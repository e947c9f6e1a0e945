// The editor window itself: made, shown modally, closed; its controls drawn from the
// word being edited. The rest of TEditorForm: the skin build (EditorFormBuild.cpp),
// the screen reader's view (EditorFormAccess.cpp), the bound record and what is sent
// (EditorFormBinding.cpp), the knobs (EditorFormKnobs.cpp), the keyboard
// (EditorFormKeys.cpp), the switch, close button and drag strip (EditorFormChrome.cpp).
#include "remote/editors/EditorForm.h"

#include "support/AccessibleControl.h"
#include "support/FocusFrame.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QHideEvent>
#include <QShowEvent>

#include <algorithm>

namespace qor::editors {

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

} // namespace qor::editors
