// qorctl recall and status against the simulator on a pty, compared with what the panel
// sends when its row is clicked.
#include "SimRig.h"

#include "presets/PresetRecall.h"

#include <QProcess>

using namespace qor;

namespace {

// Runs the qorctl binary against a simulated unit on a pty and checks that `recall` sends the same
// frames the panel sends for a click on a preset row. It also checks failure messages and exit
// codes, usage errors and `status` output. UnitRig starts the simulator in a temporary port folder
// as port 3, puts a sample image on it, and runs qorctl with that folder and `-com 3`. clickFrames
// builds the reference frames with a separate SimRig, and activationStart finds where those frames
// begin in the unit's transcript. The last test drives the panel directly and checks which stored
// preset the simulated unit then reports as active.
struct CliResult {
    int exitCode = -1;
    QString out, err;
};

struct UnitRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    PresetMemory onUnit = asWritten(sampleUnitMemory());

    UnitRig()
    {
        QString error;
        // Port number 3 is the same one qorctl is given with `-com 3`.
        EXPECT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        putOnUnit(sim, onUnit);
    }
    CliResult qorctl(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // qorctl looks for the simulator's port in this folder rather than in the system's.
        env.insert("QOR_PORT_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", QStringList{"-q", "-com", "3"} + args);
        // Waits up to 120 seconds; a hung qorctl fails here instead of blocking the suite.
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Only frames the unit received, in order; its replies are dropped.
    std::vector<QByteArray> received() const
    {
        std::vector<QByteArray> out;
        for (const auto& f : sim.transcript())
            if (f.direction == qorsim::Frame::In) out.push_back(f.payload);
        return out;
    }
};

// What the panel sends for a click on the row of `displayIndex`, with the same presets.
std::vector<QByteArray> clickFrames(const PresetMemory& image, int displayIndex)
{
    // A separate rig, so its frames do not mix with those of the unit under test.
    SimRig panel;
    panel.memory = image;
    panel.memory.currentPreset = DisplayToRecord(displayIndex);
    panel.ops.ActivatePreset();  // the rig holds the token, as a click's handler does
    // These are the frames the panel sent for the activation, which the recall must repeat
    // exactly.
    return panel.received();
}

// Index of the first frame of an activation (block 3, slot 0, 0x40000004) in `frames`.
size_t activationStart(const std::vector<QByteArray>& frames, const QByteArray& first)
{
    // Finds the activation by matching its first frame exactly.
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == first) return i;
    // Returns frames.size() when no frame matches, which callers reject with ASSERT_LT.
    return frames.size();
}

} // namespace

// The word is the number the user types, while displayIndex is zero-based. So "12" pairs with 11,
// and lowercase "b" pairs with 101, card preset B.
TEST(QorctlRecall, SendsExactlyTheFramesOfAClickOnTheRow)
{
    struct Case {
        const char* word;
        int displayIndex;
    };
    // An even and an odd record of the internal area, its last preset, a card preset.
    for (const Case c : {Case{"12", 11}, Case{"51", 50}, Case{"100", 99}, Case{"b", 101}}) {
        SCOPED_TRACE(c.word);
        UnitRig rig;
        const std::vector<QByteArray> click = clickFrames(rig.onUnit, c.displayIndex);
        ASSERT_FALSE(click.empty());
        const CliResult r = rig.qorctl({"recall", c.word});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const PresetRecord& rec = rig.onUnit.presets[DisplayToRecord(c.displayIndex)];
        // On success qorctl prints the preset's number text and name on one line.
        EXPECT_EQ(r.out, presetNumberText(c.displayIndex) + " " + QString::fromStdString(rec.name()) + "\n");
        const std::vector<QByteArray> sent = rig.received();
        const size_t start = activationStart(sent, click.front());
        ASSERT_LT(start, sent.size());
        // Everything from the first activation frame to the end must equal the click's frames,
        // with nothing added after them.
        EXPECT_EQ(std::vector<QByteArray>(sent.begin() + long(start), sent.end()), click);
        // Reads only before it: nothing written to the unit's memory or card.
        for (size_t i = 0; i < start; ++i)
            EXPECT_NE(uint8_t(sent[i][0]), 0x31) << i;
    }
}

struct RecallFailure {
    const char* what;
    const char* word;
    // Gets the index at which the activation starts in a good run, so faults can be placed a few
    // frames before or after it.
    void (*setup)(UnitRig&, int activationFrame);
    const char* message;
    // Whether any activation frame is expected to reach the unit before the failure.
    bool activationSent;
};
void PrintTo(const RecallFailure& c, std::ostream* os) { *os << c.what; }

class QorctlRecallFailure : public ::testing::TestWithParam<RecallFailure> {};

TEST_P(QorctlRecallFailure, ExitsOneWithAClearMessage)
{
    const RecallFailure& c = GetParam();
    // Where the activation starts in a good run: faults placed relative to it.
    int activationFrame = 0;
    {
        UnitRig good;
        ASSERT_EQ(good.qorctl({"recall", "12"}).exitCode, 0);
        const auto click = clickFrames(good.onUnit, 11);
        activationFrame = int(activationStart(good.received(), click.front()));
    }
    UnitRig rig;
    c.setup(rig, activationFrame);
    const CliResult r = rig.qorctl({"recall", c.word});
    // Each failure exits with 1 and prints nothing on stdout.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    bool activation = false;
    // The activation counts as sent if any received frame begins with byte 0x73.
    for (const auto& f : rig.received())
        activation = activation || (uint8_t(f[0]) == 0x73);
    EXPECT_EQ(activation, c.activationSent);
}

// Records are 128 bytes long, and record 22 is the one the status test reads for preset 12.
constexpr uint32_t kRecord22 = qorsim::PresetRecordsAddress + 22 * 128;  // preset 12

const RecallFailure recallFailures[] = {
    {"silent unit", "12", [](UnitRig& r, int) { r.sim.setFaults({.silent = true}); }, "QOR Communication Problem",
     false},
    {"refusing unit", "12", [](UnitRig& r, int) { r.sim.setFaults({.refuse = true}); }, "QOR Communication Problem",
     false},
    {"silent during the activation", "12", [](UnitRig& r, int at) { r.sim.setFaults({.silentAfter = at + 3}); },
     "the unit stopped answering during the activation; preset 12 may not be playing", true},
    {"cable pulled during the activation", "12", [](UnitRig& r, int at) { r.sim.setFaults({.hangUpAfter = at + 3}); },
     "Connection to the QOR digital lost.", true},
    {"cable pulled while reading the preset", "12",
     [](UnitRig& r, int at) { r.sim.setFaults({.hangUpAfter = at - 3}); }, "Connection to the QOR digital lost.",
     false},
    {"erased slot", "12", [](UnitRig& r, int) { r.sim.setUnitMemory(kRecord22, QByteArray(128, char(0xFF))); },
     "recall 12: preset 12 is empty on the unit; nothing sent", false},
    {"damaged slot", "12",
     [](UnitRig& r, int) { r.sim.setUnitMemory(kRecord22 + 5, QByteArray(1, 'Z')); },
     "preset 12 on the unit is damaged", false},
    {"no preset area", "12", [](UnitRig& r, int) { r.sim.setUnitMemory(qorsim::PresetHeaderAddress, QByteArray(16, 0)); },
     "holds no presets", false},
    {"card preset without a card", "A", [](UnitRig& r, int) { r.sim.setCardPresent(false); },
     "no smart card in the unit", false},
    {"blank card", "C", [](UnitRig& r, int) { r.sim.setCardMemory(qorsim::CardHeaderAddress, QByteArray(816, 0)); },
     "the smart card holds no presets", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, QorctlRecallFailure, ::testing::ValuesIn(recallFailures));

// Each bad word must fail with usage status 2, including full-width digits, blanks and "D".
TEST(QorctlRecall, WrongNumbersAreUsageErrorsAndSendNothing)
{
    UnitRig rig;
    for (const char* word : {"0", "101", "D", "-1", "1.5", "12x", "", " ", "AA", "１２"}) {
        SCOPED_TRACE(word);
        const CliResult r = rig.qorctl({"recall", word});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("is no preset: give 1 to 100, or A, B, C")) << r.err.toStdString();
    }
    // A missing argument and an extra one are usage errors too.
    EXPECT_EQ(rig.qorctl({"recall"}).exitCode, 2);
    EXPECT_EQ(rig.qorctl({"recall", "1", "2"}).exitCode, 2);
    // Every rejection happens before the port is used, so the unit never received a frame.
    EXPECT_EQ(rig.sim.framesReceived(), 0);
}

TEST(QorctlStatus, TellsUnitFirmwareActivePresetCardAndSource)
{
    UnitRig rig;
    // Area 0 with number 12 is reported as "12" plus the name of record 22. Area 1 with number 2
    // is reported as "B".
    rig.sim.setActivePreset(0, 12);
    CliResult r = rig.qorctl({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString name = QString::fromStdString(rig.onUnit.presets[22].name());
    EXPECT_EQ(r.out, "Unit: QOR digital\nFirmware: 2.16\nActive preset: 12 " + name +
                         "\nCard: present\nAnswered by: unit (COM3)\n");

    rig.sim.setCardPresent(false);
    rig.sim.setActivePreset(1, 2);
    r = rig.qorctl({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Active preset: B\nCard: none\n")) << r.out.toStdString();

    // A silent unit makes status exit with 1 and print the communication message.
    rig.sim.setFaults({.silent = true});
    r = rig.qorctl({"status"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("QOR Communication Problem")) << r.err.toStdString();
}

// The activation names no preset: the simulated unit takes the stored preset whose chain
// it was sent, as GetActivePreset then reports, and keeps the last one for anything else.
TEST(QorctlRecall, UnitReportsTheStoredPresetItWasSent)
{
    struct Case {
        const char* name;
        int displayIndex;
        // Changes the rig before the activation, for example the firmware version, an edit to
        // record 22 or a missing card.
        void (*setup)(SimRig&);
        uint8_t area, number;
        const char* note;
    };
    const Case cases[] = {
        {"preset 12", 11, [](SimRig&) {}, 0, 12, "plays preset 12"},
        {"preset 51, an odd record", 50, [](SimRig&) {}, 0, 51, "plays preset 51"},
        {"card preset B", 101, [](SimRig&) {}, 1, 2, "plays card preset B"},
        {"firmware before 2.10", 99, [](SimRig& r) { r.sim.setVersion(0x02, 0x0F); }, 0, 100, "plays preset 100"},
        {"an edited preset", 11, [](SimRig& r) { r.memory.presets[22].setModuleWord(7, 0x10000B00u); }, 0, 1,
         "plays no stored preset; preset 1 stays active"},
        {"a card preset with the card out", 100, [](SimRig& r) { r.sim.setCardPresent(false); }, 0, 1,
         "plays no stored preset; preset 1 stays active"},
        {"a fixed active preset", 11, [](SimRig& r) { r.sim.setFaults({.fixedActivePreset = true}); }, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        // The unit and the panel start from the same written image, so an unedited preset matches
        // a stored one.
        putOnUnit(rig.sim, asWritten(sampleUnitMemory()));
        rig.memory = asWritten(sampleUnitMemory());
        c.setup(rig);
        rig.memory.currentPreset = DisplayToRecord(c.displayIndex);
        rig.ops.ActivatePreset();
        EXPECT_EQ(rig.sim.activeArea(), c.area);
        EXPECT_EQ(rig.sim.activeNumber(), c.number);
        QStringList notes;
        for (const auto& f : rig.sim.transcript())
            if (f.direction == qorsim::Frame::In && f.text.contains("plays")) notes << f.text;
        // Exactly one "plays" note is expected when `note` is set, and none otherwise.
        EXPECT_EQ(notes.size(), c.note ? 1 : 0) << notes.join('\n').toStdString();
        if (c.note && !notes.isEmpty())
            EXPECT_TRUE(notes.first().endsWith(QStringLiteral("(%1)").arg(c.note))) << notes.first().toStdString();
    }
}
