#include "remote/editors/Eq.h"

#include <QMouseEvent>

namespace qor::editors {

namespace {

// Where the skin bitmap carries the label of bands 1 to 4.
const QPoint BandLabel[4] = {{120, 13}, {132, 13}, {145, 13}, {158, 13}};

} // namespace

TEQForm::TEQForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(eqDef(), skinFile, host, parent)
{
    if (!skinOk())
        return;
    // mask_1 covers the row of band labels with the strip to its right.
    const QRect m1 = mask1()->geometry();
    mask1()->setPicture(bitmaps().partFrom(SkinState::Resting, QPoint(m1.right(), m1.top()), m1.size()));
    const int types[3] = {EqBell, EqHighShelf, EqLowShelf};
    for (int i = 0; i < 3; ++i) {
        const int type = types[i];
        buttons[size_t(i)]->onDown = [this, type](QMouseEvent* e) { TypeMouseDown(type, e->button()); };
    }
}

void TEQForm::setBand(int band)
{
    band_ = band < 11 ? 11 : (band > 14 ? 14 : band);
}

void TEQForm::showControls()
{
    mask2()->setPicture(bitmaps().partFrom(SkinState::Resting, BandLabel[band_ - 11], mask2()->size()));
    paintLit(onOffSwitch, word() & OnBit);
    showPot(0);
    showPot(1);
    DrawPot(pots[2], def().shownPosition(2, word()));
    showType(int(EqTypeField.get(word())));
}

void TEQForm::showType(int type)
{
    paintLit(bellButton(), type == EqBell);
    paintLit(highShelfButton(), type == EqHighShelf);
    paintLit(lowShelfButton(), type == EqLowShelf);
    // Type 1 (never stored by this editor) shows like a shelf without a lit button.
    const bool bell = type == EqBell;
    pots[2]->setEnabled(bell);
    ShowDisplay(2, bell ? QString::fromStdString(eqBandwidthText(def().value(2, word()))) : QString("---"));
}

void TEQForm::TypeMouseDown(int type, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !editable())
        return;
    beginEdit();
    // The bandwidth code stays stored under a shelf and shows again with bell.
    setWord(EqTypeField.put(word(), type));
    showType(type);
    sendWord();
    endEdit();
}

} // namespace qor::editors
