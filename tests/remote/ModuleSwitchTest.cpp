// A module switched on or off from the module row, from its editor's switch or by the
// editor's Space key: the same word reaches the unit, the same single step can be undone,
// and both windows show the module on.
#include "PanelRig.h"

#include "link/Commands.h"

#include <functional>

namespace {

class ModuleSwitch : public ::testing::Test, public PanelRig {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { stop(); }
};

TEST_F(ModuleSwitch, RowAndEditorSwitchTheModuleTheSameWay)
{
    constexpr int Slot = 10, Block = 26, Word = 7;  // the compressor
    constexpr uint32_t Off = 0x00000A00u, On = Off | qor::ModuleOnBit;
    const struct {
        const char* how;
        std::function<void(ModuleSwitch&)> act;
    } cases[] = {
        {"module row", [](ModuleSwitch& t) { click(t.w->moduleImages[Slot], testskin::onOffPoint()); }},
        {"editor's switch",
         [](ModuleSwitch& t) {
             t.inEditor(Slot, [&](qor::editors::TEditorForm* e) {
                 click(e->onOffSwitch);
                 EXPECT_TRUE(e->word() & qor::ModuleOnBit);  // the editor redraws from the model
             });
         }},
        {"editor's Space key",
         [](ModuleSwitch& t) {
             t.inEditor(Slot, [](qor::editors::TEditorForm* e) { QTest::keyClick(e, Qt::Key_Space); });
         }},
    };
    selectRow(0);
    QStringList steps;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        w->model.memory.presets[0].setModuleWord(Word, Off);
        w->model.undoStack.clear();
        takeReceived();
        c.act(*this);
        EXPECT_EQ(w->model.memory.presets[0].moduleWord(Word), On);
        EXPECT_TRUE(qor::PanelModel::moduleOn(*w->model.current(), Slot));
        EXPECT_EQ(takeReceived(), std::vector<QByteArray>({Cmd::moduleParam(Block, Slot, On)}));
        ASSERT_EQ(w->model.undoStack.count(), 1);
        steps << w->model.undoStack.text(0);
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w->model.memory.presets[0].moduleWord(Word), Off);
        EXPECT_EQ(takeReceived(), std::vector<QByteArray>({Cmd::moduleParam(Block, Slot, Off)}));
    }
    // One action behind all three: the same step in the history.
    EXPECT_EQ(steps.size(), 3);
    EXPECT_EQ(steps.count(steps.value(0)), 3) << steps.join(", ").toStdString();
}

} // namespace
