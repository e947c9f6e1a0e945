// The mouse wheel over the main window: the preset list scrolls a row a notch, as
// with the scroll buttons, and no preset is selected or sent.
#include "PanelRig.h"
#include "tests/Wheel.h"

#include <vector>

namespace {

class PanelWheel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(rig.start()); }
    PanelRig rig;
};

struct WheelCase {
    const char* where;
    QPoint point;             // in the window
    int startOffset;
    std::vector<int> deltas;  // one wheel event each
    int offset;               // list offset afterwards
};

TEST_F(PanelWheel, ScrollsTheListARowANotch)
{
    const QPoint row3 = testskin::presetRow(3).center(), cardRow = testskin::presetRow(18).center();
    const QPoint track(220, 280), downButton = testskin::scrollDown().center();
    const QPoint module = testskin::device(4).center(), waitbar(400, 94);
    const WheelCase cases[] = {
        {"row, one notch down", row3, 0, {-120}, 1},
        {"row, one notch up", row3, 10, {120}, 9},
        {"row, two fine steps make a notch", row3, 0, {-60, -60}, 1},
        {"row, a fine step back starts afresh", row3, 0, {-60, 30, -120}, 1},
        {"row, three notches in one event", row3, 0, {-360}, 3},
        {"card row", cardRow, 5, {-120}, 6},
        {"scroll bar track", track, 5, {-120, -120}, 7},
        {"down button", downButton, 5, {120}, 4},
        {"top end", row3, 0, {120, 120}, 0},
        {"bottom end", row3, 80, {-120 * 10}, 83},
        {"module row: not the list", module, 5, {-120}, 5},
        {"wait bar: not the list", waitbar, 5, {-120}, 5},
    };
    TTLQForm* w = rig.w;
    for (const WheelCase& c : cases) {
        w->model.scrollTo(c.startOffset);
        for (int d : c.deltas)
            turnWheel(w, c.point, d);
        EXPECT_EQ(w->model.memory.listOffset, c.offset) << c.where;
        // Rows and elevator show the new offset, as after the scroll buttons.
        EXPECT_EQ(w->presetRows[0]->shownText(), QString("%1. PRESET %1").arg(c.offset + 1)) << c.where;
        EXPECT_EQ(w->elevator->y(), 100 + c.offset * 181 / 83) << c.where;
    }
    EXPECT_EQ(w->model.memory.currentPreset, -1);  // nothing selected
    EXPECT_EQ(rig.framesIn(), 0);           // nor sent
}

}  // namespace
