// TEQForm: one window for the four equaliser bands of a preset. The band is
// chosen each time the window is shown; its label is copied into mask_2 from
// the row of labels the skin bitmap carries. Three type buttons choose bell,
// high shelf or low shelf; the shelves have no bandwidth, so pot 3 is then
// disabled (the keyboard still turns it) and display 3 shows "---".
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TEQForm : public TEditorForm {
    Q_OBJECT
public:
    TEQForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);

    // The chain type of the clicked module, 11..14 (bands 1 to 4).
    void setBand(int band);
    int band() const { return band_; }

    // Type buttons, left button only: type is EqBell, EqHighShelf or EqLowShelf.
    void TypeMouseDown(int type, Qt::MouseButton button);

    EditorControl* bellButton() const { return buttons[0]; }
    EditorControl* highShelfButton() const { return buttons[1]; }
    EditorControl* lowShelfButton() const { return buttons[2]; }
    EditorControl* mask1() const { return extraRects[0]; }
    EditorControl* mask2() const { return extraRects[1]; }

protected:
    int wordIndex() const override { return band_ - 10; }
    void showControls() override;

private:
    void showType(int type);

    int band_ = 11;
};

} // namespace qor::editors
