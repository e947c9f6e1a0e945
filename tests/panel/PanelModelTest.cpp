// The panel's model without a window, against the unit simulator on a pseudo-terminal:
// after every step of a sequence of edits, undos, comparisons, pastes and selections the
// unit plays exactly what the model says plays, and whenever that changed the model told
// the views to redraw the parts that show it.
#include "../presets/RecordingUi.h"

#include "link/Commands.h"
#include "modules/ModuleKinds.h"
#include "panel/PanelModel.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <map>
#include <string>
#include <vector>

using qor::PanelModel;
using qor::PresetRecord;

namespace {

// The unit's live words, as the last frame for each place left them: ModuleParam by its
// header (block and slot) in hex, the input word under key "input".
using UnitWords = std::map<std::string, std::string>;

std::string hex(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}

// The activation's opening frames (block 3) set the unit up; they are no module's word.
const QByteArray SetupHeader = Cmd::moduleParam(3, 0, 0).mid(2, 4);

UnitWords unitWords(const std::vector<qorsim::Frame>& transcript)
{
    UnitWords live;
    for (const auto& f : transcript) {
        if (f.direction != qorsim::Frame::In || f.payload.isEmpty())
            continue;
        const QByteArray& p = f.payload;
        if (uint8_t(p[0]) == Cmd::ModuleParam && p.size() == 10 && uint8_t(p[1]) == Cmd::ModuleParamSelector)
        {
            // An activation places every module afresh: words of places left before no longer play.
            if (p.mid(2, 4) == SetupHeader)
                live.clear();
            else
                live[hex(p.mid(2, 4))] = hex(p.mid(6, 4));
        } else if (uint8_t(p[0]) == Cmd::InputSet && p.size() == 5) {
            live["input"] = hex(p.mid(1, 4));
        }
    }
    return live;
}

// Where each module of `rec` lives on the unit and the word it must hold there.
UnitWords wordsOf(const PresetRecord& rec)
{
    UnitWords want;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        const qor::ModuleKindInfo* k = qor::moduleKindInfo(rec.chain(j));
        if (!k)
            continue;
        if (k->word == 20) {
            want["input"] = hex(Cmd::inputSet(rec.inputWord()).mid(1, 4));
        } else if (k->block >= 0) {
            const QByteArray p = Cmd::moduleParam(k->block, j + k->slotAdd, rec.moduleWord(k->word));
            want[hex(p.mid(2, 4))] = hex(p.mid(6, 4));
        }
    }
    return want;
}

struct Rig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    UnitSession session;
    RecordingUi ui;
    PanelModel model{session, ui};
    int parts = 0;  // what the model told the views since the last step

    Rig()
    {
        qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 1, &error)) << error.toStdString();
        session.comm.Com = 1;
        session.comm.Repeat = 3;
        session.comm.Open();
        EXPECT_TRUE(session.comm.isOpen());
        session.gate.connected = true;
        model.ops.prepareWaitMs = 10;
        model.startWithPlaceholders();
        QObject::connect(&model, &PanelModel::changed, [this](int p) { parts |= p; });
    }
    ~Rig() { model.session.gate.keepAlive.setOn(false); }
};

// One step of a sequence, by name.
struct Step {
    const char* name;
    std::function<void(Rig&)> run;
};

int slotOf(const PresetRecord& rec, int kind)
{
    for (int j = 0; j < PresetRecord::ChainSlots; ++j)
        if (rec.chain(j) == kind)
            return j;
    return -1;
}

const std::map<std::string, std::function<void(Rig&)>>& steps()
{
    static const std::map<std::string, std::function<void(Rig&)>> table = {
        {"select 1", [](Rig& r) { r.model.select(0, "test"); }},
        {"select 2", [](Rig& r) { r.model.select(2, "test"); }},
        {"move phase to 6", [](Rig& r) { r.model.moveModule(2, 6); }},
        {"move compressor to 8", [](Rig& r) { r.model.moveModule(slotOf(*r.model.current(), qor::ModCompressor), 8); }},
        {"switch compressor",
         [](Rig& r) { r.model.switchModule(slotOf(*r.model.current(), qor::ModCompressor)); }},
        {"compressor word",
         [](Rig& r) {
             // What an editor does: change the word where its module is now, send it, record it.
             const PresetRecord* rec = r.model.current();
             const PresetRecord before = *rec;
             const qor::ModuleKindInfo* k = qor::moduleKindInfo(qor::ModCompressor);
             const int slot = slotOf(*rec, qor::ModCompressor) + k->slotAdd;
             r.model.setWord(k->word, rec->moduleWord(k->word) + 0x100);
             r.model.sendWord(k->block, slot, rec->moduleWord(k->word));
             r.model.recordEdit(r.model.selected(), before, UnitNotice::word(k->block, slot, k->word), "Edit");
         }},
        {"rename", [](Rig& r) { r.model.rename("EDITED"); }},
        {"copy 3", [](Rig& r) { r.model.copy(4); }},
        {"paste here", [](Rig& r) { r.model.paste(r.model.memory.currentPreset); }},
        {"undo", [](Rig& r) { r.model.undo(); }},
        {"redo", [](Rig& r) { r.model.redo(); }},
        {"compare", [](Rig& r) { r.model.toggleCompare(); }},
        {"save file",
         [](Rig& r) {
             r.ui.fileChoices.push_back({r.dir.filePath("all.qor"), 1});
             EXPECT_TRUE(r.model.run(PanelModel::Transfer::SaveToDisk));
         }},
        {"open file",
         [](Rig& r) {
             r.ui.fileChoices.push_back({r.dir.filePath("all.qor"), 1});
             EXPECT_TRUE(r.model.run(PanelModel::Transfer::LoadFromDisk));
             r.ui.clear();  // the question
         }},
        {"cancel file dialogs",
         [](Rig& r) {
             r.ui.fileChoices.push_back({QString(), 1});
             r.model.run(PanelModel::Transfer::SaveToDisk);
             r.ui.fileChoices.push_back({QString(), 1});
             r.model.run(PanelModel::Transfer::LoadFromDisk);
         }},
        {"refuse load from unit",
         [](Rig& r) {
             r.ui.yesNoAnswer = RecordingUi::Answer::No;
             EXPECT_FALSE(r.model.run(PanelModel::Transfer::LoadFromUnit));
             r.ui.yesNoAnswer = RecordingUi::Answer::Yes;
             r.ui.clear();  // the question
         }},
        {"load from unit",
         [](Rig& r) {
             r.sim.setCardPresent(false);
             EXPECT_TRUE(r.model.run(PanelModel::Transfer::LoadFromUnit)) << r.ui.texts().join('|').toStdString();
             r.ui.clear();  // the question
         }},
        {"save to unit", [](Rig& r) { EXPECT_TRUE(r.model.run(PanelModel::Transfer::SaveToUnit)); }},
    };
    return table;
}

struct Sequence {
    const char* what;
    std::vector<std::string> steps;
    bool comparingAtEnd;
};

void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.what;
}

class OneStory : public ::testing::TestWithParam<Sequence> {};

TEST_P(OneStory, TheUnitPlaysWhatTheModelSaysAndEveryChangeIsTold)
{
    Rig rig;
    // A preset that differs from preset 3 everywhere the sequences look.
    rig.model.memory.presets[4].setModuleWord(7, 0x10000C00u);
    rig.model.memory.presets[4].setInputWord(0x30u);
    for (const std::string& name : GetParam().steps) {
        SCOPED_TRACE(name);
        const PresetRecord* before = rig.model.playing();
        const PresetRecord shownBefore = before ? *before : PresetRecord{};
        const bool comparingBefore = rig.model.comparing();
        rig.parts = 0;
        steps().at(name)(rig);
        const PresetRecord* now = rig.model.playing();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(unitWords(rig.sim.transcript()), wordsOf(*now)) << "the unit plays something else than the panel shows";
        // Every view of what plays must hear of a change to it; an editor's own word is
        // drawn by that editor, which redraws the row through its host.
        int told = 0;
        if (!qor::SameContent(shownBefore, *now) || comparingBefore != rig.model.comparing())
            told |= PanelModel::Chain | PanelModel::Editors;
        if (shownBefore.name() != now->name() || comparingBefore != rig.model.comparing())
            told |= PanelModel::Name;
        if (name == "compressor word")
            told = 0;
        EXPECT_EQ(rig.parts & told, told) << "parts told: " << rig.parts;
        if (std::string(name) != "compare")
            EXPECT_FALSE(rig.model.comparing() && !comparingBefore) << "only the comparison starts B";
    }
    EXPECT_EQ(rig.model.comparing(), GetParam().comparingAtEnd);
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, OneStory,
    ::testing::Values(
        Sequence{"a move undone and done again", {"select 1", "move phase to 6", "undo", "redo", "undo"}, false},
        Sequence{"a knob word after an undone move goes where the module is",
                 {"select 1", "move compressor to 8", "undo", "compressor word", "undo", "redo"}, false},
        Sequence{"B and back", {"select 1", "switch compressor", "compare", "compare", "compare"}, true},
        Sequence{"an edit while B plays ends B", {"select 1", "switch compressor", "compare", "move phase to 6"}, false},
        Sequence{"an undo while B plays ends B", {"select 1", "compressor word", "switch compressor", "compare", "undo"}, false},
        Sequence{"a rename while B plays ends B", {"select 1", "compressor word", "compare", "rename"}, false},
        Sequence{"a paste while B plays ends B", {"select 1", "compressor word", "copy 3", "compare", "paste here", "undo"},
                 false},
        Sequence{"another preset while B plays", {"select 1", "switch compressor", "compare", "select 2"}, false},
        Sequence{"a redo after B", {"select 1", "switch compressor", "undo", "redo", "compare", "compare"}, false},
        Sequence{"B plays on through dialogs that change nothing",
                 {"select 1", "switch compressor", "compare", "cancel file dialogs", "refuse load from unit"}, true},
        Sequence{"a file save stores the preset: B ends", {"select 1", "switch compressor", "compare", "save file"},
                 false},
        Sequence{"a file load replaces the preset: B ends",
                 {"select 1", "switch compressor", "save file", "compressor word", "compare", "open file"}, false},
        Sequence{"a save to the unit stores the preset: B ends",
                 {"select 1", "switch compressor", "compare", "save to unit"}, false},
        Sequence{"a load from the unit replaces the preset: B ends",
                 {"select 1", "switch compressor", "save to unit", "compressor word", "compare", "load from unit"},
                 false}),
    [](const ::testing::TestParamInfo<Sequence>& info) {
        std::string n;
        for (char c : std::string(info.param.what))
            n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// A unit that leaves one frame of an activation unanswered through all its tries, then
// answers again: the activation ends there, and the unit plays the first part of one
// record over what played before. The panel must not go on showing either as playing.
struct BrokenOff {
    const char* what;
    std::vector<std::string> before;
    std::string step;
    int framesIn;  // the frame of the activation left unanswered
};

void PrintTo(const BrokenOff& b, std::ostream* os)
{
    *os << b.what;
}

class ActivationBrokenOff : public ::testing::TestWithParam<BrokenOff> {};

TEST_P(ActivationBrokenOff, NothingTheUnitDoesNotPlayIsShownAsPlaying)
{
    Rig rig;
    rig.model.memory.presets[4].setModuleWord(7, 0x10000C00u);
    for (const std::string& name : GetParam().before)
        steps().at(name)(rig);
    ASSERT_TRUE(rig.ui.messages.empty()) << rig.ui.texts().join('\n').toStdString();
    const auto transcript = rig.sim.transcript();
    const int frames = int(std::count_if(transcript.begin(), transcript.end(),
                                         [](const qorsim::Frame& fr) { return fr.direction == qorsim::Frame::In; }));
    qorsim::Faults f = rig.sim.faults();
    f.silentAfter = frames + GetParam().framesIn - 1;
    f.silentFor = rig.session.comm.Repeat + 1;  // the first try and every repeat
    rig.sim.setFaults(f);
    rig.parts = 0;
    steps().at(GetParam().step)(rig);

    EXPECT_TRUE(rig.ui.texts().join('\n').contains("QOR Communication Problem")) << rig.ui.texts().join('|').toStdString();
    if (const PresetRecord* now = rig.model.playing()) {
        EXPECT_EQ(unitWords(rig.sim.transcript()), wordsOf(*now))
            << "the panel shows " << (rig.model.comparing() ? "B" : "A") << " as playing; the unit got part of it";
    } else {
        EXPECT_FALSE(rig.model.comparing());
        EXPECT_EQ(rig.parts & (PanelModel::Shown | PanelModel::CloseEditors),
                  PanelModel::Shown | PanelModel::CloseEditors)
            << "the views still show the preset, or an editor sends into it";
    }
    // Answering again, the unit plays in full what the user selects next.
    rig.ui.clear();
    rig.model.select(2, "test");
    ASSERT_NE(rig.model.playing(), nullptr);
    EXPECT_EQ(unitWords(rig.sim.transcript()), wordsOf(*rig.model.playing()));
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ActivationBrokenOff,
    ::testing::Values(
        // The compressor's word is the 36th frame of an activation of the default chain.
        BrokenOff{"B, broken off before the compressor", {"select 1", "switch compressor"}, "compare", 20},
        BrokenOff{"back to A, broken off before the compressor", {"select 1", "switch compressor", "compare"},
                  "compare", 20},
        BrokenOff{"back to A, broken off at the delay", {"select 1", "switch compressor", "compare"}, "compare", 37},
        BrokenOff{"a move", {"select 1"}, "move phase to 6", 12},
        BrokenOff{"an undo while B plays", {"select 1", "compressor word", "switch compressor", "compare"}, "undo", 30},
        BrokenOff{"a paste", {"select 1", "copy 3"}, "paste here", 25},
        BrokenOff{"another preset", {"select 1", "switch compressor"}, "select 2", 20}),
    [](const ::testing::TestParamInfo<BrokenOff>& info) {
        std::string n;
        for (char c : std::string(info.param.what))
            n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// What the exit question offers follows what changed, and a save that never finds the unit
// ready leaves the marks (so the question comes back).
TEST(PanelModelExit, OfferFollowsTheChangesAndAFailedSaveKeepsThem)
{
    Rig rig;
    EXPECT_FALSE(rig.model.marks.anyChanged());
    EXPECT_TRUE(rig.model.onlyPlaceholders());

    rig.model.select(qor::CardFirstRecord, "test");
    rig.model.rename("CARD EDIT");
    PanelModel::ExitOffer o = rig.model.exitOffer();
    EXPECT_TRUE(o.card);
    EXPECT_FALSE(o.unit) << "a card preset alone must not offer rewriting the unit's 100 presets";
    EXPECT_TRUE(rig.model.exitQuestionText().contains("CARD EDIT"));

    rig.model.select(0, "test");
    rig.model.rename("INTERNAL EDIT");
    o = rig.model.exitOffer();
    EXPECT_TRUE(o.unit);
    EXPECT_TRUE(o.card);
    EXPECT_FALSE(rig.model.onlyPlaceholders());

    // A unit whose block preparation never reports ready.
    qorsim::Faults f = rig.sim.faults();
    f.busyPolls = 1000;
    f.refuseWhileBusy = true;
    rig.sim.setFaults(f);
    EXPECT_FALSE(rig.model.run(PanelModel::Transfer::SaveToUnit));
    EXPECT_TRUE(rig.ui.texts().join('\n').contains("Error while Transmission")) << rig.ui.texts().join('\n').toStdString();
    EXPECT_TRUE(rig.model.exitOffer().unit) << "a failed save cleared the marks";
}

// The question before the program ends, answered in turn: whether it may end, how often
// it was asked and what the last question offered.
TEST(PanelModelExit, AskedUntilNothingIsLeftUnsavedOrTheUserStops)
{
    using Choice = PanelModel::ExitChoice;
    const struct {
        const char* what;
        bool internalEdit, cardEdit, fileChosen;
        std::vector<Choice> answers;
        bool mayEnd;
        int asked;
        bool lastOffersUnit, lastOffersCard;
    } cases[] = {
        {"nothing changed: not asked", false, false, false, {}, true, 0, false, false},
        {"cancel", true, false, false, {Choice::Cancel}, false, 1, true, false},
        {"exit without saving", true, false, false, {Choice::ExitWithoutSaving}, true, 1, true, false},
        {"the unit's save covers the change", true, false, false, {Choice::SaveToUnit}, true, 1, true, false},
        {"the unit's save leaves the card: asked again", true, true, false, {Choice::SaveToUnit, Choice::Cancel}, false,
         2, false, true},
        {"a file of the internal presets covers the change", true, false, true, {Choice::SaveToFile}, true, 1, true,
         false},
        {"the file dialog cancelled: stays open", true, false, false, {Choice::SaveToFile}, false, 1, true, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.sim.setCardPresent(true);
        if (c.cardEdit) {
            rig.model.select(qor::CardFirstRecord, "test");
            rig.model.rename("CARD EDIT");
        }
        if (c.internalEdit) {
            rig.model.select(0, "test");
            rig.model.rename("INTERNAL EDIT");
        }
        rig.ui.fileChoices.push_back({c.fileChosen ? rig.dir.filePath("all.qor") : QString(), 1});
        size_t asked = 0;
        PanelModel::ExitOffer last;
        const bool mayEnd = rig.model.mayEnd([&](const QString& text, PanelModel::ExitOffer offer) {
            EXPECT_EQ(text, rig.model.exitQuestionText()) << c.what;
            last = offer;
            return asked < c.answers.size() ? c.answers[asked++] : Choice::Cancel;
        });
        EXPECT_EQ(mayEnd, c.mayEnd) << c.what;
        EXPECT_EQ(int(asked), c.asked) << c.what;
        EXPECT_EQ(last.unit, c.lastOffersUnit) << c.what;
        EXPECT_EQ(last.card, c.lastOffersCard) << c.what;
    }
}

TEST(PanelModelPlaceholders, SaveToUnitAsksBeforeWritingThemOverTheUnit)
{
    const struct {
        const char* what;
        bool edited;
        RecordingUi::Answer answer;
        bool asked, saved;
    } cases[] = {
        {"placeholders, No", false, RecordingUi::Answer::No, true, false},
        {"placeholders, Yes", false, RecordingUi::Answer::Yes, true, true},
        {"an edited preset: no question", true, RecordingUi::Answer::No, false, true},
    };
    for (const auto& c : cases) {
        Rig rig;
        if (c.edited) {
            rig.model.select(0, "test");
            rig.model.rename("EDITED");
        }
        rig.ui.clear();
        rig.ui.yesNoAnswer = c.answer;
        rig.sim.clearTranscript();
        EXPECT_EQ(rig.model.saveToUnit(), c.saved) << c.what;
        EXPECT_EQ(rig.ui.texts().contains(PanelModel::PlaceholderSaveQuestion), c.asked) << c.what;
        // Refused, the unit hears nothing of a save.
        if (!c.saved)
            EXPECT_TRUE(rig.sim.transcript().empty()) << c.what;
        EXPECT_EQ(rig.model.marks.internalKnown(), c.saved) << c.what;
    }
}

} // namespace
