// What a screen reader is told of the editor window: its name, each control's role
// and caption, each knob's value as its display shows it.
#include "remote/editors/EditorForm.h"

#include "modules/ModuleKinds.h"
#include "modules/PotMath.h"
#include "support/AccessibleControl.h"
#include "support/FocusFrame.h"

namespace qor::editors {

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

} // namespace qor::editors
