// TEditorForm: the shared mechanics of every module editor window. A
// borderless skinned window built from its own skin section; pots turn one
// bit field of the module word of the bound preset record and send the whole
// word at once; an on/off switch toggles bit 28; a close button, Escape and
// the keyboard's pot keys; the window is dragged by its top strip. What an
// editor edits is data (EditorDef); the subclasses only add their buttons.
// The definitions: EditorForm.cpp and, one concern each, EditorForm*.cpp beside it.
#pragma once

#include "remote/SkinBitmaps.h"
#include "remote/editors/EditorControls.h"
#include "remote/editors/EditorHost.h"
#include "modules/EditorDef.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace qor {
class FocusFrame;
struct PresetRecord;
}

namespace qor::editors {

class TEditorForm : public QWidget {
    Q_OBJECT
public:
    // Builds the window from the editor's section of skinFile (bitmap names
    // relative to the skin file's folder). On a broken skin host.brokenSkin is
    // called and skinOk() is false.
    TEditorForm(const EditorDef& def, const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
    ~TEditorForm() override;

    bool skinOk() const { return skinOk_; }
    const EditorDef& def() const { return def_; }

    // The record whose word this editor shows and edits through the host, and the chain
    // slot whose module image was clicked.
    void bind(const qor::PresetRecord* record, int slot);
    // The module kind the window edits (the equaliser: its band). Set, every command goes
    // to the slot where that module is now, which a move, an undo or a paste may have
    // changed while the window is open.
    void setModuleKind(int kind) { kind_ = kind; }
    const qor::PresetRecord* record() const { return record_; }
    // The slot of every command sent: where the module is now; -1 when it has left the
    // preset (the window then closes and sends nothing).
    int slot() const;

    // Shows the window modally and returns when it is closed.
    void ShowModal();
    // Redraws every control from the bound record (after an undo changed it).
    void refreshControls();
    // Shown while the unit plays the stored side of a comparison (null until first shown).
    QLabel* readOnlyMark() const { return readOnlyMark_; }

    // The word being edited (0 while nothing is bound).
    uint32_t word() const;
    void setWord(uint32_t w);

    // ---- handlers (public so that the keyboard, tests and benchmarks drive them) ----
    void FormShow();
    void FormKeyDown(int qtKey);
    void PotMouseDown(EditorPot* pot, int x);
    void PotMouseMove(EditorPot* pot, int x);
    void PotMouseUp(EditorPot* pot);
    // The wheel over a knob: one value a notch (the arrow keys step the last knob by a position).
    void PotWheel(EditorPot* pot, int notches);
    int DrawPot(EditorPot* pot, int position);
    void OnOffMouseDown(Qt::MouseButton button);
    void CloseMouseDown(Qt::MouseButton button);
    void CloseMouseMove(int x, int y);
    void CloseMouseUp(Qt::MouseButton button);
    void BackMouseDown(int x, int y);
    void BackMouseMove(int x, int y);
    void BackMouseUp();
    void ShowDisplay(int display, const QString& text);

    // ---- controls and state, for tests ----
    EditorControl* background = nullptr;
    EditorControl* closeButton = nullptr;
    EditorControl* onOffSwitch = nullptr;  // null for the input editor
    std::vector<EditorControl*> extraRects;  // created before the close button (equaliser masks)
    std::vector<EditorControl*> buttons;     // type or source buttons, in skin key order
    std::vector<EditorPot*> pots;
    std::vector<EditorControl*> displays;
    std::vector<QString> displayTexts;       // last text written per display
    bool closePressed = false;
    uint32_t dragOrigin = 0;
    QFont displayFont;
    const qor::SkinBitmaps& bitmaps() const { return bitmaps_; }
    EditorPot* lastKnob() const;
    // The control Tab has reached (a knob, a button, the switch or the close button);
    // null before Tab is first used. Enter or Space press it; the arrows turn a knob.
    QWidget* keyControl() const { return keyControl_; }
    qor::FocusFrame* focusFrame = nullptr;

signals:
    void closed();

protected:
    // Which word of the record is edited (the equaliser picks its band's).
    virtual int wordIndex() const { return def_.wordIndex; }
    // The editor-specific part of FormShow, after the last knob was reset.
    virtual void showControls();
    // Sends the word: ModuleParam with the module's block, or InputSet.
    virtual void sendWord();

    // Shows a rectangle lit (selected bitmap) or resting.
    void paintLit(EditorControl* c, bool lit);
    // Places pot from its stored field and writes its display as shown.
    void showPot(int pot);
    void closeEditor();
    // Clears every pot's pressed state.
    void releasePots();
    EditorHost& host() { return host_; }
    // An edit of the bound record: between the two the record may change; the end reports
    // the change to the host as one step.
    bool editable() const { return !(host_.readOnly && host_.readOnly()); }
    void beginEdit();
    void endEdit();

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Tab order: the knobs, the switch, the buttons, the close button.
    std::vector<QWidget*> keyStops() const;
    // Tab or Shift+Tab, whichever control holds the focus; false for other keys.
    bool tabKey(QKeyEvent* e);
    void showKeyControl();
    // Enter or Space on the control Tab reached: a left click on it.
    bool pressKeyControl();
    void describeControls();
    void accessPot(EditorPot* pot);
    void build(const QString& skinFile);
    EditorPot* addPot(int index, const QPoint& topLeft);
    void stepLastKnob(int steps);
    // No action holds the session token and no word waits: input may start one.
    bool tokenAvailable() const;
    bool gestureHeld() const;
    bool mayEdit() const;
    // steps positions (keys), or steps values (the wheel: one value a notch, so a knob
    // of few values does not need several notches a value).
    void stepKnob(EditorPot* pot, int steps, bool byValue = false);

    const EditorDef& def_;
    EditorHost& host_;
    qor::SkinBitmaps bitmaps_;
    bool skinOk_ = false;
    const qor::PresetRecord* record_ = nullptr;
    int slot_ = 0;
    int kind_ = 0;
    QLabel* readOnlyMark_ = nullptr;
    void showReadOnlyMark();
    std::array<uint8_t, 128> editBefore_{};
    bool editing_ = false;
    uint32_t unboundWord_ = 0;
    QWidget* keyControl_ = nullptr;
};

} // namespace qor::editors
