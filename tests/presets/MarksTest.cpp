// Changed-preset marks: what each save and load clears, and the question before a load
// replaces changed presets.
#include "SimRig.h"

#include "presets/PresetMarks.h"

#include <functional>

using namespace qor;

namespace {

// The edits every case starts from.
enum Mark { Preset1 = 1, Preset3 = 2, CardA = 4, Holder = 8, All = 15 };

// Checks which changed-preset marks each save and load clears, and the question asked before a
// load replaces changed presets. MarkRig puts a sample image on the simulated unit, writes load
// files from separate contents, then edits two internal presets, card preset A and the holder
// name, so every case starts with all four Mark bits set. The parameterised cases run one transfer
// each and compare the surviving bits and whether a load was counted. The other two tests build
// their own mixes of changed and stored presets to check that changes made and undone are not
// marks, and to check the wording of the load question.
struct MarkRig : SimRig {
    // Base classes are built before members, so SimRig's memory exists when the marks take it, and
    // the marks are in place before the constructor's edits.
    PresetMarks marks{memory};

    MarkRig()
    {
        // The unit gets the sample image before the marks are hooked into transfers, so later
        // transfers compare against this content.
        putOnUnit(sim, asWritten(sampleUnitMemory()));
        // Transfers report saves and loads through these marks; without this the cases would see
        // every mark survive.
        transfers.setMarks(&marks);
        memory.currentPreset = 4;  // preset 3
        // Files to load, written from other contents than the image's.
        PresetMemory other = sampleUnitMemory();
        // Checksums are brought up to date before encoding, so the files carry the checksums of
        // their own contents.
        UpdateChecksums(other);
        write("in.qor", encodeAllPresets(other));
        write("in.qsm", encodeCardPresets(other));
        write("in.qsp", encodeSinglePreset(other.presets[7]));

        // The four edits come last, after the load files are written, so those files hold none of
        // them. Each edit sets one Mark bit: record 0, record 4 (the current preset), record 100
        // and the holder.
        memory.presets[0].setName("EDITED 1");
        memory.presets[4].setModuleWord(7, 0x10000123);
        memory.presets[100].setName("EDITED A");
        memory.setHolderText("edited holder");
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Returns void because ASSERT_TRUE may only return early from a void function; a file that
    // cannot be opened fails the test here.
    void write(const char* name, const QByteArray& data)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    int marked() const
    {
        // Folds the four marks into one Mark bitmask. For example, only card preset A and the
        // holder changed gives 4 | 8 = 12.
        return (marks.changed(0) ? Preset1 : 0) | (marks.changed(4) ? Preset3 : 0) | (marks.changed(100) ? CardA : 0)
            | (marks.holderChanged() ? Holder : 0);
    }
};

// One transfer case: `ok` is what `run` must return, and `stillMarked` is the Mark bitmask
// expected afterwards.
struct MarkCase {
    const char* what;
    std::function<bool(MarkRig&)> run;
    bool ok;
    int stillMarked;
    bool load;  // counted as a load that replaced presets
};
// Lets gtest name a failing parameter by its description instead of dumping the struct.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.what; }

// The surviving bits show what each transfer covers. Unit saves and .qor keep CardA | Holder,
// while card saves and .qsm keep Preset1 | Preset3. A .qsp save keeps 1 | 4 | 8 = 13, clearing
// only Preset3, the current preset. Every failing transfer keeps All.
const MarkCase markCases[] = {
    {"save to unit", [](MarkRig& r) { return r.transfers.SaveToUnit().ok; }, true, CardA | Holder, false},
    {"save to unit refused",
     [](MarkRig& r) {
         // Revokes the permissions so the unit save is refused and clears nothing.
         r.sim.setPermissions(0, 0);
         return r.transfers.SaveToUnit().ok;
     },
     false, All, false},
    {"save .qor", [](MarkRig& r) { return r.transfers.SaveFile(r.path("out.qor"), PresetFileKind::AllPresets).ok; },
     true, CardA | Holder, false},
    {"save .qor into a missing folder",
     [](MarkRig& r) { return r.transfers.SaveFile(r.path("none/out.qor"), PresetFileKind::AllPresets).ok; }, false, All,
     false},
    {"save .qsm", [](MarkRig& r) { return r.transfers.SaveFile(r.path("out.qsm"), PresetFileKind::CardPresets).ok; },
     true, Preset1 | Preset3, false},
    {"save .qsp", [](MarkRig& r) { return r.transfers.SaveFile(r.path("out.qsp"), PresetFileKind::SinglePreset).ok; },
     true, Preset1 | CardA | Holder, false},
    {"save to card", [](MarkRig& r) { return r.transfers.SaveToCard().ok; }, true, Preset1 | Preset3, false},
    {"save to card without a card",
     [](MarkRig& r) {
         // With no card, the card save fails and leaves every mark.
         r.sim.setCardPresent(false);
         return r.transfers.SaveToCard().ok;
     },
     false, All, false},
    {"load from unit", [](MarkRig& r) { return r.transfers.LoadFromUnit().ok; }, true, 0, true},
    // The card part (presets and holder name) stays as it was, and so do its marks.
    {"load from unit without a card",
     [](MarkRig& r) {
         r.sim.setCardPresent(false);
         return r.transfers.LoadFromUnit().ok;
     },
     true, CardA | Holder, true},
    {"load from a refusing unit",
     [](MarkRig& r) {
         // A refusing unit makes the load fail; it is neither counted as a load nor clears any
         // mark.
         r.sim.setFaults({.refuse = true});
         return r.transfers.LoadFromUnit().ok;
     },
     false, All, false},
    {"load .qor", [](MarkRig& r) { return r.transfers.LoadFile(r.path("in.qor"), PresetFileKind::AllPresets).ok; }, true,
     CardA | Holder, true},
    {"load .qsm", [](MarkRig& r) { return r.transfers.LoadFile(r.path("in.qsm"), PresetFileKind::CardPresets).ok; }, true,
     Preset1 | Preset3, true},
    {"load .qsp", [](MarkRig& r) { return r.transfers.LoadFile(r.path("in.qsp"), PresetFileKind::SinglePreset).ok; },
     true, Preset1 | CardA | Holder, true},
};

class MarksAfter : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarksAfter, SaveOrLoad)
{
    // One of the transfer cases listed above.
    const MarkCase& c = GetParam();
    MarkRig rig;
    // Precondition for every case: all four edits are seen as marks before the transfer.
    ASSERT_EQ(rig.marked(), All);
    // changedPresets lists the marked record indexes in ascending order, leaving out the holder.
    EXPECT_EQ(rig.marks.changedPresets(), std::vector<int>({0, 4, 100}));
    // Clears earlier UI texts so a failure message shows only what this transfer said.
    rig.ui.clear();
    EXPECT_EQ(c.run(rig), c.ok) << rig.ui.texts().join(" | ").toStdString();
    EXPECT_EQ(rig.marked(), c.stillMarked);
    // Only a successful load that replaced presets may raise loads().
    EXPECT_EQ(rig.marks.loads() > 0, c.load);
}

INSTANTIATE_TEST_SUITE_P(Transfers, MarksAfter, ::testing::ValuesIn(markCases));

TEST(Marks, RanksAndChecksumsOfASaveAreNoEdit)
{
    PresetMemory m;
    PresetMarks marks(m);
    // A new sort index and fresh checksums, as a save writes them, must not count as edits.
    m.presets[3].setSortIndex(77);
    UpdateChecksums(m);
    EXPECT_FALSE(marks.changed(3));
    EXPECT_FALSE(marks.anyChanged());
    // A value changed and changed back is no change either.
    const uint32_t word = m.presets[3].moduleWord(2);
    // Flipping bits 0 and 2 always yields a different word. Restoring it clears the mark again, so
    // changed() compares against the stored content rather than recording writes.
    m.presets[3].setModuleWord(2, word ^ 5);
    EXPECT_TRUE(marks.changed(3));
    m.presets[3].setModuleWord(2, word);
    EXPECT_FALSE(marks.changed(3));
}

// The file load asks before it replaces changed presets that its file covers, and only then.
TEST(Marks, FileLoadAsksOnlyForChangedPresetsItWouldReplace)
{
    struct Case {
        const char* file;
        int filter;
        RecordingUi::Answer answer;
        const char* question;  // nullptr: none asked
        bool replaced;
    } cases[] = {
        {"in.qor", 1, RecordingUi::Answer::No, "1 changed preset has not been saved and will be replaced.\nLoad anyway?",
         false},
        {"in.qor", 1, RecordingUi::Answer::Yes, "1 changed preset has not been saved and will be replaced.\nLoad anyway?",
         true},
        {"in.qsm", 2, RecordingUi::Answer::No,
         "2 changed presets have not been saved and will be replaced.\nLoad anyway?", false},
        {"in.qsp", 3, RecordingUi::Answer::No, nullptr, true},  // preset 3 unchanged here
    };
    for (const Case& c : cases) {
        MarkRig rig;
        // Sets preset 3 back to its stored state and changes card preset B. With the holder
        // stored, the marks left are record 0 internally and records 100 and 102 on the card.
        rig.memory.presets[4] = rig.marks.stored(4);
        rig.memory.presets[102].setName("EDITED B");
        rig.memory.clearHolderName();
        // The cleared holder name is taken as stored, so the question never mentions the holder.
        rig.marks.markHolderStored();
        rig.ui.yesNoAnswer = c.answer;
        // Queued for the file dialog that LoadFromDisk opens: the file path and the filter index
        // of its kind.
        rig.ui.fileChoices.push_back({rig.path(c.file), c.filter});
        // Snapshot used to prove a declined load leaves every preset as it was.
        const PresetMemory before = rig.memory;
        rig.ui.clear();
        rig.transfers.LoadFromDisk();
        // With `.qor` only record 0 is covered, giving "1 changed preset". With `.qsm` records 100
        // and 102 give "2". With `.qsp` only preset 3 is covered, which is unchanged, so nothing
        // is asked.
        EXPECT_EQ(rig.ui.texts().join("|"), c.question ? QString(c.question) : QString()) << c.file;
        // Every message box must carry the program's caption.
        for (const auto& m : rig.ui.messages)
            EXPECT_EQ(m.caption, "QOR");
        EXPECT_EQ(rig.marks.loads() > 0, c.replaced) << c.file;
        // A load answered No replaces nothing.
        if (!c.replaced)
            EXPECT_EQ(rig.memory.presets, before.presets) << c.file;
    }
}

// LOAD FROM UNIT replaces the card part only when a card is in the unit: the question says so
// rather than counting the card's changes among those that will be replaced.
TEST(Marks, UnitLoadAsksAboutTheCardPartAsReplacedOnlyWithACard)
{
    struct Case {
        const char* what;
        bool internal, card, holder;
        const char* question;
    } cases[] = {
        {"internal", true, false, false, "2 changed presets have not been saved and will be replaced.\nLoad anyway?"},
        {"card preset", false, true, false,
         "1 changed card preset has not been saved and will be replaced if a card is in the unit.\nLoad anyway?"},
        {"holder", false, false, true,
         "The changed card holder name has not been saved and will be replaced if a card is in the unit.\n"
         "Load anyway?"},
        {"all", true, true, true,
         "2 changed presets have not been saved and will be replaced.\n"
         "1 changed card preset and the changed card holder name have not been saved and will be replaced if a "
         "card is in the unit.\nLoad anyway?"},
    };
    for (const Case& c : cases) {
        MarkRig rig;
        // Each flag that is false sets its part back to stored, so only the chosen parts are
        // marked when the load starts.
        if (!c.internal) {
            rig.memory.presets[0] = rig.marks.stored(0);
            rig.memory.presets[4] = rig.marks.stored(4);
        }
        if (!c.card)
            rig.memory.presets[100] = rig.marks.stored(100);
        if (!c.holder)
            rig.memory.holderName = PresetMemory().holderName;
        // Every case declines, so LoadFromUnit must return false.
        rig.ui.yesNoAnswer = RecordingUi::Answer::No;
        const PresetMemory before = rig.memory;
        rig.ui.clear();
        // For "internal", records 0 and 4 remain changed, giving "2 changed presets".
        EXPECT_FALSE(rig.transfers.LoadFromUnit()) << c.what;
        EXPECT_EQ(rig.ui.texts().join("|").toStdString(), c.question) << c.what;
        EXPECT_EQ(rig.memory.presets, before.presets) << c.what;
        // The question is asked before any frame goes to the unit, so declining sends nothing.
        EXPECT_EQ(rig.sim.framesReceived(), 0) << c.what;
    }
}

} // namespace
