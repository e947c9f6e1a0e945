// The window's own controls: the on/off switch, the close button (it closes when
// released inside itself) and the top strip that drags the window.
#include "remote/editors/EditorForm.h"

namespace qor::editors {

namespace {

constexpr int DragStripHeight = 32;  // a press at or above this y starts a window drag

} // namespace

void TEditorForm::OnOffMouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !onOffSwitch || !mayEdit())
        return;
    if (host_.switchModule) {
        if (slot() >= 0)
            host_.switchModule(slot());
        return;
    }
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

} // namespace qor::editors
