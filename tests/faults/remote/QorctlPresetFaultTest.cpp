// qorctl's preset commands against every fault the simulator plays: exit status, the
// messages on stderr, the unit's memory, and the working folder (a file is replaced only
// by a backup that completed; nothing is left behind).
#include "../../presets/SimRig.h"
#include "FolderSnapshot.h"
#include "UnitEndState.h"

#include "link/Commands.h"

#include <QProcess>

using namespace qor;

namespace {

enum class Command { Identify, BackupQor, BackupQsm, Restore, RestoreCard };
enum class Fault { Silent, Refuse, BadChecksum, Noise, SilentMid, BusyPolls, HangUpMid, CardAbsent };
enum class Where { Half, MidCardArea };
// The working folder afterwards: as before, or as after a clean run (the backup's file).
enum class Folder { Unchanged, AsClean };

struct Row {
    const char* name;
    Command command;
    Fault fault;
    Where where;
    int exitCode;
    const char* stdoutText; // nullptr: as in the clean run
    const char* stderrText;
    Folder folder;
    Unit unit;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// A unit on COM3 with the sample presets, and a working folder holding a backup target
// from an earlier day and the files to restore.
struct CliFaultRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;

    CliFaultRig()
    {
        QString error;
        EXPECT_TRUE(sim.start(portDir(), 3, &error)) << error.toStdString();
        putOnUnit(sim, asWritten(sampleUnitMemory()));
        PresetMemory older;
        for (int i = 0; i < ImageRecords; ++i) older.presets[i].setName("Old " + std::to_string(i));
        older.setHolderText("Yesterday");
        older = asWritten(older);
        write("presets.qor", encodeAllPresets(older));
        write("card.qsm", encodeCardPresets(older));
        PresetMemory restored;
        for (int i = 0; i < ImageRecords; ++i) {
            restored.presets[i].setName("Talk " + std::to_string(i));
            restored.presets[i].setModuleWord(7, 0x10000500u + static_cast<uint32_t>(i));
        }
        restored.setHolderText("Evening show");
        restored = asWritten(restored);
        write("restore.qor", encodeAllPresets(restored));
        write("restore.qsm", encodeCardPresets(restored));
    }

    QString portDir() const { return dir.filePath("ports"); }

    void write(const char* name, const QByteArray& data)
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    CliRun qorctl(Command command) const
    {
        static const char* const args[][2] = {
            {"identify", nullptr}, {"backup", "presets.qor"}, {"backup", "card.qsm"},
            {"restore", "restore.qor"}, {"restore-card", "restore.qsm"}};
        QStringList a{"-q", "-com", "3", QString::fromLatin1(args[int(command)][0])};
        if (args[int(command)][1]) a << QString::fromLatin1(args[int(command)][1]);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", portDir());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", a);
        EXPECT_TRUE(p.waitForFinished(280000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
};


struct Clean {
    CliRun run;
    FolderSnapshot folder;
    UnitMemory unit;
    std::vector<QByteArray> in;
};

Clean cleanRun(Command command)
{
    CliFaultRig rig;
    Clean c;
    c.run = rig.qorctl(command);
    c.folder = snapshotFolder(rig.dir.path());
    c.unit = readUnitMemory(rig.sim);
    for (const auto& f : rig.sim.transcript())
        if (f.direction == qorsim::Frame::In) c.in.push_back(f.payload);
    return c;
}

int faultPoint(const Clean& clean, Where where)
{
    if (where == Where::Half) return int(clean.in.size()) / 2;
    const auto first = std::find(clean.in.begin(), clean.in.end(), Cmd::smartCardRead(Cmd::CardPresetsAddress));
    EXPECT_NE(first, clean.in.end());
    return int(first - clean.in.begin()) + 24;
}

class QorctlPresetFaults : public ::testing::TestWithParam<Row> {};

TEST_P(QorctlPresetFaults, ExitStatusMessagesUnitAndFiles)
{
    const Row& row = GetParam();
    const Clean clean = cleanRun(row.command);
    ASSERT_EQ(clean.run.exitCode, 0) << clean.run.err.toStdString();
    ASSERT_EQ(clean.run.err, "");

    CliFaultRig rig;
    const FolderSnapshot filesBefore = snapshotFolder(rig.dir.path());
    const UnitMemory unitBefore = readUnitMemory(rig.sim);
    qorsim::Faults faults;
    switch (row.fault) {
    case Fault::Silent: faults.silent = true; break;
    case Fault::Refuse: faults.refuse = true; break;
    case Fault::BadChecksum: faults.badChecksum = true; break;
    case Fault::Noise: faults.noise = true; break;
    case Fault::SilentMid: faults.silentAfter = faultPoint(clean, row.where); break;
    case Fault::BusyPolls: faults.busyPolls = 3; break;
    case Fault::HangUpMid: faults.hangUpAfter = faultPoint(clean, row.where); break;
    case Fault::CardAbsent: rig.sim.setCardPresent(false); break;
    }
    rig.sim.setFaults(faults);
    const CliRun r = rig.qorctl(row.command);

    // 1. Exit status and messages.
    EXPECT_EQ(r.exitCode, row.exitCode);
    EXPECT_EQ(r.err, QString::fromLatin1(row.stderrText));
    EXPECT_EQ(r.out, row.stdoutText ? QString::fromLatin1(row.stdoutText) : clean.run.out);

    // 2. The unit.
    expectUnitEnd(row.unit, unitBefore, clean.unit, readUnitMemory(rig.sim));

    // 3. The files: names and bytes.
    const FolderSnapshot filesNow = snapshotFolder(rig.dir.path());
    const FolderSnapshot& expected = row.folder == Folder::Unchanged ? filesBefore : clean.folder;
    EXPECT_EQ(fileNames(filesNow), fileNames(expected));
    for (const auto& [name, bytes] : expected) {
        const auto it = filesNow.find(name);
        if (it != filesNow.end()) {
            EXPECT_TRUE(it->second == bytes) << name.toStdString() << " changed";
        }
    }
}

#define SEARCH_FAILS                                                                                          \
    "Checking COM 3\nCOM 3 OK\nSearching REZorerove on COM3\nREZorerove not found on COM3\nCheck of COM3 finished\n" \
    "QOR Communication Problem\n"
constexpr const char* kNoCard = "Smartcard not present.\nPlease insert card and try again.\n";
constexpr Where H = Where::Half;
constexpr Folder Same = Folder::Unchanged;
constexpr Folder Done = Folder::AsClean;

// clang-format off
constexpr const char* kLost = "Connection to the QOR digital lost. Check the cable and the adapter.\n";

const Row rows[] = {
    {"Identify_Silent", Command::Identify, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Identify_Refuse", Command::Identify, Fault::Refuse, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Identify_BadChecksum", Command::Identify, Fault::BadChecksum, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Identify_Noise", Command::Identify, Fault::Noise, H, 0, nullptr, "", Same, Unit::Untouched},
    {"Identify_SilentMid", Command::Identify, Fault::SilentMid, H, 1, "COM3: QOR digital\n",
     "Error reading from QOR.\n", Same, Unit::Untouched},
    {"Identify_SlowReadiness", Command::Identify, Fault::BusyPolls, H, 0, nullptr, "", Same, Unit::Untouched},
    {"Identify_HangUpMid", Command::Identify, Fault::HangUpMid, H, 1, "COM3: QOR digital\n",
     kLost, Same, Unit::Untouched},

    {"BackupQor_Silent", Command::BackupQor, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQor_Refuse", Command::BackupQor, Fault::Refuse, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQor_BadChecksum", Command::BackupQor, Fault::BadChecksum, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQor_Noise", Command::BackupQor, Fault::Noise, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQor_SilentMidArea", Command::BackupQor, Fault::SilentMid, H, 1, "", "Error reading from QOR.\n", Same,
     Unit::Untouched},
    {"BackupQor_SlowReadiness", Command::BackupQor, Fault::BusyPolls, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQor_HangUpMidArea", Command::BackupQor, Fault::HangUpMid, H, 1, "", kLost, Same,
     Unit::Untouched},
    // The card does not go into a .qor file: its problems are told, the backup completes.
    {"BackupQor_SilentMidCard", Command::BackupQor, Fault::SilentMid, Where::MidCardArea, 0, "",
     "Error reading from smartcard.\n", Done, Unit::Untouched},
    {"BackupQor_CardAbsent", Command::BackupQor, Fault::CardAbsent, H, 0, "", "", Done, Unit::Untouched},

    {"BackupQsm_Silent", Command::BackupQsm, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQsm_Refuse", Command::BackupQsm, Fault::Refuse, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQsm_BadChecksum", Command::BackupQsm, Fault::BadChecksum, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQsm_Noise", Command::BackupQsm, Fault::Noise, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQsm_SilentMidArea", Command::BackupQsm, Fault::SilentMid, H, 1, "", "Error reading from QOR.\n", Same,
     Unit::Untouched},
    {"BackupQsm_SlowReadiness", Command::BackupQsm, Fault::BusyPolls, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQsm_HangUpMidArea", Command::BackupQsm, Fault::HangUpMid, H, 1, "", kLost, Same,
     Unit::Untouched},
    {"BackupQsm_SilentMidCard", Command::BackupQsm, Fault::SilentMid, Where::MidCardArea, 1, "",
     "Error reading from smartcard.\n", Same, Unit::Untouched},
    {"BackupQsm_HangUpMidCard", Command::BackupQsm, Fault::HangUpMid, Where::MidCardArea, 1, "", kLost, Same,
     Unit::Untouched},
    {"BackupQsm_CardAbsent", Command::BackupQsm, Fault::CardAbsent, H, 1, "", kNoCard, Same, Unit::Untouched},

    {"Restore_Silent", Command::Restore, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Restore_Refuse", Command::Restore, Fault::Refuse, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Restore_BadChecksum", Command::Restore, Fault::BadChecksum, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Restore_Noise", Command::Restore, Fault::Noise, H, 0, nullptr, "", Same, Unit::AsClean},
    {"Restore_SilentMidArea", Command::Restore, Fault::SilentMid, H, 1, "",
     "Error writing to QOR! Internal Presets may be damaged.\n", Same, Unit::AreaBrokenOff},
    {"Restore_SlowReadiness", Command::Restore, Fault::BusyPolls, H, 0, nullptr, "", Same, Unit::AsClean},
    {"Restore_HangUpMidArea", Command::Restore, Fault::HangUpMid, H, 1, "", kLost, Same, Unit::AreaBrokenOff},

    {"RestoreCard_Silent", Command::RestoreCard, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"RestoreCard_Refuse", Command::RestoreCard, Fault::Refuse, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"RestoreCard_BadChecksum", Command::RestoreCard, Fault::BadChecksum, H, 1, "", SEARCH_FAILS, Same,
     Unit::Untouched},
    {"RestoreCard_Noise", Command::RestoreCard, Fault::Noise, H, 0, nullptr, "", Same, Unit::AsClean},
    {"RestoreCard_SlowReadiness", Command::RestoreCard, Fault::BusyPolls, H, 0, nullptr, "", Same, Unit::AsClean},
    {"RestoreCard_CardAbsent", Command::RestoreCard, Fault::CardAbsent, H, 1, "", kNoCard, Same, Unit::Untouched},
    {"RestoreCard_HangUpMidArea", Command::RestoreCard, Fault::HangUpMid, H, 1, "", kLost, Same,
     Unit::CardBrokenOff},
};

// A card write on a dead line costs its whole verification chain (see the CMake file).
const Row slowRows[] = {
    {"RestoreCard_SilentMidArea", Command::RestoreCard, Fault::SilentMid, H, 1, "",
     "Error writing smartcard! \nSmartcard data may be invalid! \nCheck card and QOR connections and try again.\n",
     Same, Unit::CardBrokenOff},
};
// clang-format on

std::string rowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

} // namespace

#ifdef FAULTSR_SLOW_ROWS
INSTANTIATE_TEST_SUITE_P(Slow, QorctlPresetFaults, ::testing::ValuesIn(slowRows), rowName);
#else
INSTANTIATE_TEST_SUITE_P(Table, QorctlPresetFaults, ::testing::ValuesIn(rows), rowName);
#endif
