/*
 * Builds the input module's editor, which has four source buttons and a phantom power button in
 * place of an on/off switch. A left-button press on any of the five goes to SourceMouseDown as one
 * edit. Phantom flips the word's on bit; a source button stores its own index in the source field.
 * showControls paints all of this from the bound word.
 */
#include "remote/editors/Input.h"

#include <QMouseEvent>

namespace qor::editors {

TInputForm::TInputForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(inputDef(), skinFile, host, parent)
{
    // With a broken skin the buttons get no handlers.
    if (!skinOk())
        return;
    for (int b = Mic1; b <= Phantom; ++b)
        buttons[size_t(b)]->onDown = [this, b](QMouseEvent* e) { SourceMouseDown(b, e->button()); };
}

void TInputForm::showControls()
{
    paintLit(button(Phantom), word() & OnBit);
    // All four source lamps are cleared here, and showSource then lights the stored one.
    for (int b = Mic1; b <= DigitalRight; ++b)
        paintLit(buttons[size_t(b)], false);
    DrawPot(pots[0], def().shownPosition(0, word()));
    showSource(int(InputSourceField.get(word())));
    showPot(1);
}

void TInputForm::showSource(int source)
{
    for (int b = Mic1; b <= DigitalRight; ++b)
        paintLit(buttons[size_t(b)], b == source);
    // A source above 3 (never stored by this editor) lights no button and keeps the gain usable.
    const bool digital = source == DigitalLeft || source == DigitalRight;
    pots[0]->setEnabled(!digital);
    ShowDisplay(0, digital ? QString("---")
                           : QString::fromStdString(def().textWhenShown(0, def().value(0, word()))));
}

void TInputForm::SourceMouseDown(int b, Qt::MouseButton mouseButton)
{
    if (mouseButton != Qt::LeftButton || b < Mic1 || b > Phantom || !editable())
        return;
    beginEdit();
    // Phantom uses the on bit, so the module row is redrawn just as for an on/off change.
    if (b == Phantom) {
        setWord(word() ^ OnBit);
        if (host().showModuleChain)
            host().showModuleChain();
        paintLit(button(Phantom), word() & OnBit);
    } else {
        // The button's enum value is the stored code: Mic2 is 1, so the field becomes 1.
        setWord(InputSourceField.put(word(), b));
        showSource(b);
    }
    sendWord();
    endEdit();
}

} // namespace qor::editors
