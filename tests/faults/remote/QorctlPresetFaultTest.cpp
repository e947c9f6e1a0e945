// qorctl's preset commands against every fault the simulator plays: exit status, the
// messages on stderr, the unit's memory, and the working folder (a file is replaced only
// by a backup that completed; nothing is left behind).
#include "../../presets/SimRig.h"
#include "../QorctlProcess.h"
#include "FolderSnapshot.h"
#include "UnitEndState.h"

#include "link/Commands.h"
#include "presets/Crc16.h"
#include "presets/IncomingArea.h"

using namespace qor;

namespace {

enum class Command { Identify, BackupQor, BackupQsm, Restore, RestoreCard, BackupQorForce, BackupQsmForce };
// Faults of the line, then of what the unit or the files hold, then of the command's
// surroundings (a file-size limit, a file name that is not text).
enum class Fault {
    Silent, Refuse, BadChecksum, Noise, SilentMid, BusyPolls, HangUpMid, CardAbsent, NeverReady,
    DamagedArea, DamagedCard, BlankInternalArea, InvalidRecordInFile, FileSizeLimit, NotUtf8Name, ReadOnlyTarget
};
enum class Where { Half, MidCardArea };
// The working folder afterwards: as before, as after a clean run (the backup's file), or
// with the target holding the damaged data as the panel takes it over (--force).
enum class Folder { Unchanged, AsClean, Forced };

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

    // `notUtf8Name`: the file's name with a byte in it that is no UTF-8; `fileSizeLimit`
    // as `ulimit -f` sets it (0: none).
    CliRun qorctl(Command command, bool notUtf8Name = false, rlim_t fileSizeLimit = 0) const
    {
        static const char* const args[][3] = {
            {"identify", nullptr, nullptr},   {"backup", "presets.qor", nullptr},  {"backup", "card.qsm", nullptr},
            {"restore", "restore.qor", nullptr}, {"restore-card", "restore.qsm", nullptr},
            {"backup", "--force", "presets.qor"}, {"backup", "--force", "card.qsm"}};
        QList<QByteArray> words{"-q", "-com", "3"};
        for (const char* w : args[int(command)])
            if (w) words << QByteArray(w);
        if (notUtf8Name) words.last().insert(words.last().indexOf('.'), '\xff');
        const QorctlRun r = runQorctl(dir.path(), portDir(), words, fileSizeLimit);
        return {r.exitCode, r.out, r.err};
    }
};

// Flips one byte inside preset `number` (1-100) of an all-presets image, or of card
// preset `letter` of a card image; with `areaCrc` the area checksum is made to fit again,
// so that only the preset's own checksum tells.
QByteArray spoilPreset(QByteArray image, int number, bool areaCrc = false)
{
    image[16 + DisplayToRecord(number - 1) * 128 + 40] ^= 0x01;
    if (areaCrc) {
        AreaHeader h;
        std::memcpy(h.bytes.data(), image.constData(), 16);
        h.setAreaCrc(Crc16(reinterpret_cast<const uint8_t*>(image.constData()) + 16, InternalAreaBytes));
        image.replace(0, 16, QByteArray(reinterpret_cast<const char*>(h.bytes.data()), 16));
    }
    return image;
}
QByteArray spoilCardPreset(QByteArray image, int slot, bool areaCrc = false)
{
    const int area = 16 + HolderNameBytes;
    image[area + slot * 256 + 40] ^= 0x01;
    if (areaCrc) {
        AreaHeader h;
        std::memcpy(h.bytes.data(), image.constData(), 16);
        h.setAreaCrc(Crc16(reinterpret_cast<const uint8_t*>(image.constData()) + area, CardAreaBytes));
        image.replace(0, 16, QByteArray(reinterpret_cast<const char*>(h.bytes.data()), 16));
    }
    return image;
}

// A backup file of a damaged unit image as the panel takes it over: invalid presets
// set to default, header as read, checksums recomputed.
QByteArray takenOverQor(const QByteArray& unitArea)
{
    PresetMemory m;
    AreaHeader h;
    std::memcpy(h.bytes.data(), unitArea.constData(), 16);
    std::array<uint8_t, InternalAreaBytes> area{};
    std::memcpy(area.data(), unitArea.constData() + 16, InternalAreaBytes);
    RecordingUi ui;
    TakeOverIncomingArea(h, area, UnitAreaMessages, m, ui);
    UpdateChecksums(m);
    return encodeAllPresets(m);
}
QByteArray takenOverQsm(const QByteArray& card)
{
    PresetMemory m;
    std::memcpy(m.cardHeader.bytes.data(), card.constData(), 16);
    std::memcpy(m.holderName.data(), card.constData() + 16, HolderNameBytes);
    std::array<uint8_t, CardAreaBytes> area{};
    std::memcpy(area.data(), card.constData() + 16 + HolderNameBytes, CardAreaBytes);
    ValidateCardArea(area);
    m.setCardArea(area.data());
    UpdateChecksums(m);
    return encodeCardPresets(m);
}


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
    case Fault::NeverReady:
        // Busy after the block preparation for good, and saying so at once: the whole
        // readiness chain without waiting out its answer windows.
        faults.busyPolls = 1 << 30;
        faults.refuseWhileBusy = true;
        break;
    case Fault::DamagedArea:
        rig.sim.setUnitMemory(qorsim::PresetHeaderAddress, spoilPreset(spoilPreset(unitBefore.area, 1), 62));
        break;
    case Fault::DamagedCard: rig.sim.setCardMemory(qorsim::CardHeaderAddress, spoilCardPreset(unitBefore.card, 0)); break;
    case Fault::BlankInternalArea: rig.sim.setUnitMemory(qorsim::PresetHeaderAddress, QByteArray(16 + 12800, 0)); break;
    case Fault::InvalidRecordInFile:
        rig.write("restore.qor", spoilPreset(snapshotFolder(rig.dir.path())["restore.qor"], 1, true));
        rig.write("restore.qsm", spoilCardPreset(snapshotFolder(rig.dir.path())["restore.qsm"], 0, true));
        break;
    case Fault::ReadOnlyTarget:
        for (const char* name : {"presets.qor", "card.qsm"})
            QFile::setPermissions(rig.dir.filePath(QString::fromLatin1(name)),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        break;
    case Fault::FileSizeLimit:
    case Fault::NotUtf8Name: break;
    }
    rig.sim.setFaults(faults);
    const FolderSnapshot filesBeforeRun = snapshotFolder(rig.dir.path());
    const UnitMemory unitBeforeRun = readUnitMemory(rig.sim);
    const CliRun r = rig.qorctl(row.command, row.fault == Fault::NotUtf8Name, row.fault == Fault::FileSizeLimit ? 4096 : 0);

    // 1. Exit status and messages.
    EXPECT_EQ(r.exitCode, row.exitCode);
    EXPECT_EQ(r.err, QString::fromLatin1(row.stderrText));
    EXPECT_EQ(r.out, row.stdoutText ? QString::fromLatin1(row.stdoutText) : clean.run.out);

    // 2. The unit, and that a backup read only what goes into its file: the internal area
    // for .qor (no card), the card for .qsm (nothing from 0x05C000 on).
    expectUnitEnd(row.unit, unitBeforeRun, clean.unit, readUnitMemory(rig.sim));
    for (const auto& f : rig.sim.transcript()) {
        if (f.direction != qorsim::Frame::In || f.payload.isEmpty()) continue;
        const uint8_t code = uint8_t(f.payload[0]);
        if (row.command == Command::BackupQor || row.command == Command::BackupQorForce) {
            EXPECT_TRUE(code != Cmd::CardPresent && code != Cmd::SmartCardRead) << f.text.toStdString();
        }
        if (row.command == Command::BackupQsm || row.command == Command::BackupQsmForce) {
            EXPECT_NE(code, Cmd::MemRead) << f.text.toStdString();
        }
    }

    // 3. The files: names and bytes.
    const FolderSnapshot filesNow = snapshotFolder(rig.dir.path());
    FolderSnapshot expected = row.folder == Folder::Unchanged ? filesBeforeRun : clean.folder;
    if (row.folder == Folder::Forced) {
        expected = filesBeforeRun;
        if (row.command == Command::BackupQorForce) expected["presets.qor"] = takenOverQor(unitBeforeRun.area);
        else expected["card.qsm"] = takenOverQsm(unitBeforeRun.card);
    }
    EXPECT_EQ(fileNames(filesNow), fileNames(expected));
    for (const auto& [name, bytes] : expected) {
        const auto it = filesNow.find(name);
        if (it != filesNow.end()) {
            EXPECT_TRUE(it->second == bytes) << name.toStdString() << " changed";
        }
    }
}

#define QOR_FINDINGS "Invalid QOR checksum.\nPreset 1 is invalid - set to default!\nPreset 62 is invalid - set to default!\n"
#define CARD_FINDINGS "Invalid Smartcard checksum.\nSmartcard Preset A is invalid - set to default!\n"
#define NOT_WRITTEN(file)                                                                                     \
    "qorctl: " file " not written: the unit's data has the faults named above (--force writes it as the panel " \
    "takes it over)\n"
#define FORCED(file)                                                                                          \
    "qorctl: --force: " file " written as the panel takes the data over (invalid presets set to default, "     \
    "checksums recomputed)\n"
#define NOT_SENT(file)                                                                                        \
    "qorctl: nothing sent: " file " has the faults named above (--force sends it as the panel takes it over)\n"
#define READ_ONLY(file)                                                                                       \
    "qorctl: backup: " file " is read-only: you may not change it. Save under another name, or make the file "    \
    "writable first.\n"
#define NOT_TEXT(file)                                                                                        \
    "qorctl: \"" file "\" is not text in the system's encoding; a file of that name cannot be used (rename it)\n"
constexpr const char* kWriteFailed = "Error writing file.\nPath not existing or file has read protection enabled.\n";

// No unit found: one line with the cause, the search's log only with -v.
#define SEARCH_FAILS                                                                                          \
    "QOR Communication Problem: no answer on COM3: is the unit switched on, and the cable plugged in at both ends?\n"
#define SEARCH_REFUSED                                                                                        \
    "QOR Communication Problem: the device on COM3 answers, but refuses the identification or answers garbled: is " \
    "it the QOR digital, at 19200 baud, on a sound cable?\n"
constexpr const char* kNoCard = "Smartcard not present.\nPlease insert card and try again.\n";
constexpr Where H = Where::Half;
constexpr Folder Same = Folder::Unchanged;
constexpr Folder Done = Folder::AsClean;

// clang-format off
constexpr const char* kLost = "Connection to the QOR digital lost. Check the cable and the adapter.\n";

const Row rows[] = {
    {"Identify_Silent", Command::Identify, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Identify_Refuse", Command::Identify, Fault::Refuse, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"Identify_BadChecksum", Command::Identify, Fault::BadChecksum, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"Identify_Noise", Command::Identify, Fault::Noise, H, 0, nullptr, "", Same, Unit::Untouched},
    {"Identify_SilentMid", Command::Identify, Fault::SilentMid, H, 1, "COM3: QOR digital\n",
     "Error reading from QOR.\n", Same, Unit::Untouched},
    {"Identify_SlowReadiness", Command::Identify, Fault::BusyPolls, H, 0, nullptr, "", Same, Unit::Untouched},
    {"Identify_HangUpMid", Command::Identify, Fault::HangUpMid, H, 1, "COM3: QOR digital\n",
     kLost, Same, Unit::Untouched},

    {"BackupQor_Silent", Command::BackupQor, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQor_Refuse", Command::BackupQor, Fault::Refuse, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"BackupQor_BadChecksum", Command::BackupQor, Fault::BadChecksum, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"BackupQor_Noise", Command::BackupQor, Fault::Noise, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQor_SilentMidArea", Command::BackupQor, Fault::SilentMid, H, 1, "", "Error reading from QOR.\n", Same,
     Unit::Untouched},
    {"BackupQor_SlowReadiness", Command::BackupQor, Fault::BusyPolls, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQor_HangUpMidArea", Command::BackupQor, Fault::HangUpMid, H, 1, "", kLost, Same,
     Unit::Untouched},
    // The card does not go into a .qor file and is not read for one.
    {"BackupQor_CardAbsent", Command::BackupQor, Fault::CardAbsent, H, 0, "", "", Done, Unit::Untouched},
    {"BackupQor_DamagedCard", Command::BackupQor, Fault::DamagedCard, H, 0, "", "", Done, Unit::Untouched},
    // Findings in what was read: nothing written, each one named (presets 1 to 50 too).
    {"BackupQor_DamagedArea", Command::BackupQor, Fault::DamagedArea, H, 1, "",
     QOR_FINDINGS NOT_WRITTEN("presets.qor"), Same, Unit::Untouched},
    {"BackupQorForce_DamagedArea", Command::BackupQorForce, Fault::DamagedArea, H, 0, "",
     QOR_FINDINGS FORCED("presets.qor"), Folder::Forced, Unit::Untouched},
    {"BackupQor_FileSizeLimit", Command::BackupQor, Fault::FileSizeLimit, H, 1, "", kWriteFailed, Same,
     Unit::Untouched},
    // Refused by name before the unit is asked, as every other save does.
    {"BackupQor_ReadOnlyTarget", Command::BackupQor, Fault::ReadOnlyTarget, H, 1, "", READ_ONLY("presets.qor"), Same,
     Unit::Untouched},
    {"BackupQor_NotUtf8Name", Command::BackupQor, Fault::NotUtf8Name, H, 2, "", NOT_TEXT("presets\\xFF.qor"), Same,
     Unit::Untouched},

    {"BackupQsm_Silent", Command::BackupQsm, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"BackupQsm_Refuse", Command::BackupQsm, Fault::Refuse, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"BackupQsm_BadChecksum", Command::BackupQsm, Fault::BadChecksum, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"BackupQsm_Noise", Command::BackupQsm, Fault::Noise, H, 0, nullptr, "", Done, Unit::Untouched},
    // A card backup reads the card only: half-way is among the card's reads.
    {"BackupQsm_SilentMidArea", Command::BackupQsm, Fault::SilentMid, H, 1, "", "Error reading from smartcard.\n",
     Same, Unit::Untouched},
    {"BackupQsm_SlowReadiness", Command::BackupQsm, Fault::BusyPolls, H, 0, nullptr, "", Done, Unit::Untouched},
    {"BackupQsm_HangUpMidArea", Command::BackupQsm, Fault::HangUpMid, H, 1, "", kLost, Same,
     Unit::Untouched},
    {"BackupQsm_SilentMidCard", Command::BackupQsm, Fault::SilentMid, Where::MidCardArea, 1, "",
     "Error reading from smartcard.\n", Same, Unit::Untouched},
    {"BackupQsm_HangUpMidCard", Command::BackupQsm, Fault::HangUpMid, Where::MidCardArea, 1, "", kLost, Same,
     Unit::Untouched},
    {"BackupQsm_CardAbsent", Command::BackupQsm, Fault::CardAbsent, H, 1, "", kNoCard, Same, Unit::Untouched},
    // A blank or damaged internal area is none of a card backup's business.
    {"BackupQsm_BlankInternalArea", Command::BackupQsm, Fault::BlankInternalArea, H, 0, "", "", Done,
     Unit::Untouched},
    {"BackupQsm_DamagedCard", Command::BackupQsm, Fault::DamagedCard, H, 1, "", CARD_FINDINGS NOT_WRITTEN("card.qsm"),
     Same, Unit::Untouched},
    {"BackupQsmForce_DamagedCard", Command::BackupQsmForce, Fault::DamagedCard, H, 0, "",
     CARD_FINDINGS FORCED("card.qsm"), Folder::Forced, Unit::Untouched},
    {"BackupQsm_ReadOnlyTarget", Command::BackupQsm, Fault::ReadOnlyTarget, H, 1, "", READ_ONLY("card.qsm"), Same,
     Unit::Untouched},
    {"BackupQsm_NotUtf8Name", Command::BackupQsm, Fault::NotUtf8Name, H, 2, "", NOT_TEXT("card\\xFF.qsm"), Same,
     Unit::Untouched},

    {"Restore_Silent", Command::Restore, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"Restore_Refuse", Command::Restore, Fault::Refuse, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"Restore_BadChecksum", Command::Restore, Fault::BadChecksum, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"Restore_Noise", Command::Restore, Fault::Noise, H, 0, nullptr, "", Same, Unit::AsClean},
    {"Restore_SilentMidArea", Command::Restore, Fault::SilentMid, H, 1, "",
     "Error writing to QOR! Internal Presets may be damaged.\n", Same, Unit::AreaBrokenOff},
    {"Restore_SlowReadiness", Command::Restore, Fault::BusyPolls, H, 0, nullptr, "", Same, Unit::AsClean},
    {"Restore_HangUpMidArea", Command::Restore, Fault::HangUpMid, H, 1, "", kLost, Same, Unit::AreaBrokenOff},
    // The panel goes on writing after a preparation the unit never confirmed; the
    // command does too, but does not call it a success.
    {"Restore_NeverReady", Command::Restore, Fault::NeverReady, H, 1, "",
     "Error while Transmission\nqorctl: the unit never reported ready after the block preparation; the presets were sent, but may not have "
     "been taken\n", Same, Unit::AsClean},
    // The whole file is checked first: an invalid preset sends nothing.
    {"Restore_InvalidRecordInFile", Command::Restore, Fault::InvalidRecordInFile, H, 1, "",
     "Preset 1 is invalid - set to default!\n" NOT_SENT("restore.qor"), Same, Unit::Untouched},
    {"Restore_NotUtf8Name", Command::Restore, Fault::NotUtf8Name, H, 2, "", NOT_TEXT("restore\\xFF.qor"), Same,
     Unit::Untouched},

    {"RestoreCard_Silent", Command::RestoreCard, Fault::Silent, H, 1, "", SEARCH_FAILS, Same, Unit::Untouched},
    {"RestoreCard_Refuse", Command::RestoreCard, Fault::Refuse, H, 1, "", SEARCH_REFUSED, Same, Unit::Untouched},
    {"RestoreCard_BadChecksum", Command::RestoreCard, Fault::BadChecksum, H, 1, "", SEARCH_REFUSED, Same,
     Unit::Untouched},
    {"RestoreCard_Noise", Command::RestoreCard, Fault::Noise, H, 0, nullptr, "", Same, Unit::AsClean},
    {"RestoreCard_SlowReadiness", Command::RestoreCard, Fault::BusyPolls, H, 0, nullptr, "", Same, Unit::AsClean},
    {"RestoreCard_CardAbsent", Command::RestoreCard, Fault::CardAbsent, H, 1, "", kNoCard, Same, Unit::Untouched},
    {"RestoreCard_InvalidRecordInFile", Command::RestoreCard, Fault::InvalidRecordInFile, H, 1, "",
     "Preset A is invalid - set to default!\n" NOT_SENT("restore.qsm"), Same, Unit::Untouched},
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
