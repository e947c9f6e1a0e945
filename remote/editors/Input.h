// TInputForm: the input module. Four source buttons (mic 1, mic 2, digital
// left, digital right) and a phantom power button instead of an on/off
// switch; a digital source has no gain, so pot 1 is then disabled (the
// keyboard still turns it) and display 1 shows "---", but the gain step stays
// stored. Every change goes to the unit with InputSet.
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TInputForm : public TEditorForm {
    Q_OBJECT
public:
    enum Button { Mic1, Mic2, DigitalLeft, DigitalRight, Phantom };

    TInputForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);

    // Left button only.
    void SourceMouseDown(int button, Qt::MouseButton mouseButton);

    EditorControl* button(Button b) const { return buttons[size_t(b)]; }

protected:
    void showControls() override;

private:
    void showSource(int source);
};

} // namespace qor::editors
