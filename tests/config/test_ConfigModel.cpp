// The configuration model without a window: which records count as edited, when
// "Save changes?" is asked, and what each answer does to the edits, the file and
// the line.
#include "config/ConfigModel.h"
#include "link/Comm.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/UnitSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../TestApp.h"

#include <gtest/gtest.h>

using namespace qor::config;
using SaveChanges = ConfigUi::SaveChanges;
using Transfer = ConfigModel::Transfer;

namespace {

constexpr int Edited = 2;    // "Disable" in Read Smart Card: what the user picked
constexpr int Elsewhere = 1; // "Radical Read Enable": what every file, unit and card here holds

QByteArray bytesOf(const ConfigRecord& r)
{
    return QByteArray(reinterpret_cast<const char*>(r.data()), ConfigRecord::Size);
}

// A record as a file or the unit holds it, and the card's image of it.
QByteArray storedRecord(char m0 = 'b', char m1 = 'r')
{
    QByteArray r(ConfigRecord::Size, '\0');
    r[0] = m0;
    r[1] = m1;
    r[2] = 1;
    r[3] = 10;
    r[ConfigRecord::SmartCardReadOffset] = Elsewhere;
    r[ConfigRecord::ReplaceInternalPresetOffset] = 1;
    return r;
}

class ConfigModelTest : public ::testing::Test {
public:
    void SetUp() override
    {
        testApp<QCoreApplication>();
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());  // no "tlq.cfg" here
        comm.setPort(FakePort::answering([this](const QByteArray& w) { return respond(w); }, &line));
        comm.Com = 1;
        comm.Open();
        ASSERT_TRUE(comm.isOpen());
        model.transfers.wait = [](int) {};
        model.transfers.processEvents = [] {};
        model.markUnmodified();
    }
    void TearDown() override { QDir::setCurrent(previous); }

    // The unit: plain commands acknowledged, reads answered from its configuration
    // memory or the card's image, nothing at all while silent.
    QByteArray respond(const QByteArray& written)
    {
        const auto p = frame::decode(written);
        if (silent || !p || p->isEmpty())
            return {};
        if (uint8_t(p->at(0)) < 0x80)
            return QByteArray(1, char(frame::Ack));
        if (uint8_t(p->at(0)) != 0xB0 || p->size() != 5)
            return {};
        const uint32_t address = (uint8_t(p->at(1)) << 24) | (uint8_t(p->at(2)) << 16) | (uint8_t(p->at(3)) << 8) |
                                 uint8_t(p->at(4));
        const QByteArray& memory = address >= ConfigAddress ? unit : card;
        const int offset = int(address - (address >= ConfigAddress ? ConfigAddress : ChipCardImageAddress));
        return frame::answer(memory.mid(offset, 16).leftJustified(16, '\0'));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The user picks another item in one control.
    void edit(int smartCard = Edited)
    {
        ui.controls.smartCard = smartCard;
        model.edited();
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : ui.boxes)
            out << b.caption + "|" + b.text;
        return out;
    }
    QList<QByteArray> sent() const { return line->payloads(); }

    QTemporaryDir dir;
    QString previous;
    std::shared_ptr<FakeLine> line;
    bool silent = false;
    QByteArray unit = storedRecord();
    QByteArray card = storedRecord(char(0x66), char(0x99));
    TComm comm;
    ModelConfigUi ui;
    ConfigModel model{comm, ui};
};

const QString Untitled = QStringLiteral("REZorerove - Configuration - NoName.tlq");

}  // namespace

// The title carries the file name, and "*" exactly while what the controls
// collect differs from what was last loaded or saved.
TEST_F(ConfigModelTest, TitleMarksEditsUntilTheyAreUndone)
{
    // Before the first configuration the window keeps its own caption.
    edit();
    EXPECT_TRUE(ui.title.isEmpty());
    edit(0);

    model.startUp();
    EXPECT_EQ(ui.title, Untitled);
    EXPECT_FALSE(model.modified());
    edit();
    EXPECT_TRUE(model.modified());
    EXPECT_EQ(ui.title, Untitled + "*");
    edit(0);
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(ui.title, Untitled);
    EXPECT_TRUE(ui.boxes.isEmpty());
}

// A file whose values the controls show differently (and collect back
// differently) is not edited by being opened.
TEST_F(ConfigModelTest, AFileOutOfTheControlsRangeOpensUnedited)
{
    QByteArray bytes = storedRecord();
    bytes[ConfigRecord::SmartCardReadOffset] = 9;        // shown as the last item
    bytes[ConfigRecord::InternalPresetAccessOffset] = 1;  // shown as "Enabled", collected as 0
    writeFile("odd.tlq", bytes);
    model.startUp();
    ui.openFileName = path("odd.tlq");
    ASSERT_TRUE(model.open());
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(ui.title, "REZorerove - Configuration - " + path("odd.tlq"));
}

// What "Save changes?" and its answers do before each operation that replaces
// the shown record.
enum class Before { NoEdits, Cancel, Discard, Save, SaveCancelled };

struct ReplaceCase {
    const char* name;
    std::function<bool(ConfigModel&)> replace;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

void PrintTo(Before b, std::ostream* os) { *os << int(b); }

std::string replaceCaseName(const ::testing::TestParamInfo<std::tuple<ReplaceCase, Before>>& i)
{
    static const char* answers[] = {"NoEdits", "Cancel", "Discard", "Save", "SaveCancelled"};
    return std::string(std::get<0>(i.param).name) + "_" + answers[int(std::get<1>(i.param))];
}

class ReplaceEdits : public ConfigModelTest,
                     public ::testing::WithParamInterface<std::tuple<ReplaceCase, Before>> {};

TEST_P(ReplaceEdits, AskedOnlyOverEditsAndEachAnswerKeepsItsPromise)
{
    const auto& [c, before] = GetParam();
    writeFile("other.tlq", storedRecord());
    model.startUp();
    ui.openFileName = path("other.tlq");
    if (before != Before::NoEdits)
        edit();
    if (before == Before::Cancel)
        ui.saveChanges = {SaveChanges::Cancel};
    if (before == Before::Discard)
        ui.saveChanges = {SaveChanges::Discard};
    if (before == Before::Save || before == Before::SaveCancelled)
        ui.saveChanges = {SaveChanges::Save};
    // Untitled: Save goes through the Save as dialog; an empty name is its Cancel.
    ui.saveFileName = before == Before::Save ? path("kept.tlq") : QString();
    const int sentBefore = int(sent().size());

    c.replace(model);

    const bool asked = before != Before::NoEdits;
    const bool goesOn = before == Before::NoEdits || before == Before::Discard || before == Before::Save;
    EXPECT_EQ(!ui.boxes.isEmpty() && ui.boxes[0].text == "Save changes?", asked) << boxTexts().join('\n').toStdString();
    if (asked) {
        EXPECT_EQ(ui.boxes[0].caption, "REZorerove");
        EXPECT_TRUE(ui.boxes[0].question);
    }
    EXPECT_EQ(ui.saveDialogs, before == Before::Save || before == Before::SaveCancelled ? 1 : 0);
    if (before == Before::Save) {
        EXPECT_EQ(uint8_t(readFile("kept.tlq").at(ConfigRecord::SmartCardReadOffset)), Edited);
    } else {
        EXPECT_FALSE(QFile::exists(path("kept.tlq")));
    }
    if (goesOn) {
        // The shown record is the new one, unedited.
        EXPECT_NE(ui.controls.smartCard, Edited);
        EXPECT_NE(model.record().at(ConfigRecord::SmartCardReadOffset), Edited);
        EXPECT_FALSE(model.modified());
        EXPECT_FALSE(ui.title.endsWith("*")) << ui.title.toStdString();
    } else {
        // The edits stay, marked, and the unit was not asked for anything.
        EXPECT_EQ(ui.controls.smartCard, Edited);
        EXPECT_TRUE(model.modified());
        EXPECT_EQ(ui.title, Untitled + "*");
        EXPECT_EQ(int(sent().size()), sentBefore);
        EXPECT_TRUE(ui.progressTexts.isEmpty());
    }
    EXPECT_FALSE(comm.actionRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ReplaceEdits,
    ::testing::Combine(
        ::testing::Values(ReplaceCase{"New", [](ConfigModel& m) { return m.newConfiguration(); }},
                          ReplaceCase{"Open", [](ConfigModel& m) { return m.open(); }},
                          ReplaceCase{"LoadFromUnit", [](ConfigModel& m) { return m.run(Transfer::LoadFromUnit); }},
                          ReplaceCase{"LoadFromChipCard",
                                      [](ConfigModel& m) { return m.run(Transfer::LoadFromChipCard); }}),
                       ::testing::Values(Before::NoEdits, Before::Cancel, Before::Discard, Before::Save,
                                         Before::SaveCancelled)),
    replaceCaseName);

// Only a save to a file clears the mark; a save that did not go through, a
// transfer to the unit or the card, or one that failed leave it.
struct MarkCase {
    const char* name;
    std::function<void(ConfigModelTest&)> arrange;
    std::function<bool(ConfigModel&)> act;
    bool wentThrough;
    bool stillModified;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class AfterEdits : public ConfigModelTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(AfterEdits, OnlyASaveToAFileClearsTheMark)
{
    const MarkCase& c = GetParam();
    model.startUp();
    edit();
    if (c.arrange)
        c.arrange(*this);
    EXPECT_EQ(c.act(model), c.wentThrough);
    EXPECT_EQ(model.modified(), c.stillModified);
    EXPECT_EQ(ui.title.endsWith("*"), c.stillModified) << ui.title.toStdString();
    // Nothing replaced the record, so the edit is still on show.
    EXPECT_EQ(ui.controls.smartCard, Edited);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AfterEdits,
    ::testing::Values(
        MarkCase{"SaveUntitled", [](auto& t) { t.ui.saveFileName = t.path("a.tlq"); },
                 [](ConfigModel& m) { return m.save(); }, true, false},
        MarkCase{"SaveAs", [](auto& t) { t.ui.saveFileName = t.path("a.tlq"); },
                 [](ConfigModel& m) { return m.saveAs(); }, true, false},
        MarkCase{"SaveAsCancelled", nullptr, [](ConfigModel& m) { return m.saveAs(); }, false, true},
        MarkCase{"SaveFailed", [](auto& t) { t.ui.saveFileName = t.path("no/such/folder/a.tlq"); },
                 [](ConfigModel& m) { return m.save(); }, false, true},
        MarkCase{"SaveToUnit", nullptr, [](ConfigModel& m) { return m.run(Transfer::SaveToUnit); }, true, true},
        MarkCase{"SaveToUnitDeclined", [](auto& t) { t.ui.answerYes = false; },
                 [](ConfigModel& m) { return m.run(Transfer::SaveToUnit); }, false, true},
        MarkCase{"SaveToChipCard", nullptr, [](ConfigModel& m) { return m.run(Transfer::SaveToChipCard); }, true,
                 true},
        // The loads first ask; the edits are discarded, but the load fails.
        MarkCase{"LoadFromSilentUnit", [](auto& t) { t.silent = true; },
                 [](ConfigModel& m) { return m.run(Transfer::LoadFromUnit); }, false, true},
        MarkCase{"LoadFromInvalidCard", [](auto& t) { t.card = QByteArray(56, 'b'); },
                 [](ConfigModel& m) { return m.run(Transfer::LoadFromChipCard); }, false, true}),
    [](const auto& i) { return std::string(i.param.name); });

// Before the program ends: no question without edits; Cancel keeps it running,
// Discard lets it end, Save ends it only once the file was written.
struct ExitCase {
    const char* name;
    bool edited;
    SaveChanges answer;
    const char* saveName;  // empty: the Save as dialog is cancelled
    bool mayEnd;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class Exit : public ConfigModelTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(Exit, EndsOnlyWithoutEditsOrOnceTheyAreSavedOrDiscarded)
{
    const ExitCase& c = GetParam();
    model.startUp();
    if (c.edited)
        edit();
    ui.saveChanges = {c.answer};
    ui.saveFileName = QString::fromLatin1(c.saveName).isEmpty() ? QString() : path(c.saveName);
    EXPECT_EQ(model.maySetAsideEdits(), c.mayEnd);
    // Asked first; a failed save then says why.
    EXPECT_EQ(ui.boxes.isEmpty(), !c.edited);
    if (c.edited) {
        EXPECT_EQ(ui.boxes[0].text, "Save changes?");
    }
    const bool saved = c.edited && c.answer == SaveChanges::Save && c.mayEnd;
    // Discarded edits are still on show until something replaces them.
    EXPECT_EQ(model.modified(), c.edited && !saved);
    if (saved) {
        EXPECT_EQ(uint8_t(readFile(c.saveName).at(ConfigRecord::SmartCardReadOffset)), Edited);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, Exit,
                         ::testing::Values(ExitCase{"NoEdits", false, SaveChanges::Cancel, "", true},
                                           ExitCase{"Cancel", true, SaveChanges::Cancel, "", false},
                                           ExitCase{"Discard", true, SaveChanges::Discard, "", true},
                                           ExitCase{"Save", true, SaveChanges::Save, "end.tlq", true},
                                           ExitCase{"SaveCancelled", true, SaveChanges::Save, "", false},
                                           ExitCase{"SaveFailed", true, SaveChanges::Save, "no/such/end.tlq", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A saved file is the base of later edits: Save writes to it without a dialog,
// and undoing an edit after the save is no edit.
TEST_F(ConfigModelTest, ASavedFileIsTheNewBaseline)
{
    model.startUp();
    edit();
    ui.saveFileName = path("b.tlq");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(ui.title, "REZorerove - Configuration - " + path("b.tlq"));
    edit(0);
    EXPECT_TRUE(model.modified());
    ASSERT_TRUE(model.save());
    EXPECT_EQ(ui.saveDialogs, 1);
    EXPECT_EQ(uint8_t(readFile("b.tlq").at(ConfigRecord::SmartCardReadOffset)), 0);
    edit(Edited);
    edit(0);
    EXPECT_FALSE(model.modified());
}

// A transfer holds the session token while it runs and says so; while another
// action holds it, nothing starts and the unit is sent nothing.
TEST_F(ConfigModelTest, TransfersRunUnderTheSessionToken)
{
    model.startUp();
    QList<bool> told;
    QList<bool> held;
    QObject::connect(&model, &ConfigModel::transferRunning, [&](bool running) {
        told << running;
        held << comm.actionRunning();
    });
    EXPECT_TRUE(model.run(Transfer::LoadFromUnit));
    EXPECT_EQ(told, (QList<bool>{true, false}));
    EXPECT_EQ(held, (QList<bool>{true, false}));
    EXPECT_EQ(bytesOf(model.record()), unit);

    told.clear();
    line->writes.clear();
    {
        SessionToken other = SessionToken::take(comm);
        ASSERT_TRUE(other);
        EXPECT_FALSE(model.run(Transfer::SaveToUnit));
    }
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(line->writes.empty());
}
