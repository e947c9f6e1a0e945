// When qorctl finds no unit, one line on stderr names the cause a user can act on, the same
// for every command; `recall --json` and `status --json` carry it as error.cause, in the
// schema of tests/QorctlJsonSchema.h; -v puts the port search's log before the line. And
// the --json answers of a unit that answers.
#include "../../presets/SimRig.h"
#include "../../QorctlJsonSchema.h"

#include "link/Comm.h"
#include "presets/PresetRecall.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace qor;

namespace {

enum class Cause { Silent, Refusing, Garbling, NoSuchPort, InUseByAnotherProgram, Permission, Lost, NotAUnit };

struct Row {
    const char* name;
    Cause cause;
    const char* key;   // error.cause
    // The one line; "%PORT%", "%DIR%", "%PTY%", "%PID%" filled in; a "*" stands for any text.
    const char* line;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// A simulated unit on COM3 with the sample presets, set up for one cause.
struct CauseRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    std::unique_ptr<TComm> holder;  // holds the port as another program would
    QString port = QStringLiteral("3");
    QStringList prefix;  // runs qorctl as another user

    explicit CauseRig(Cause cause)
    {
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
        putOnUnit(sim, asWritten(sampleUnitMemory()));
        switch (cause) {
        case Cause::Silent: sim.setFaults({.silent = true}); break;
        case Cause::Refusing: sim.setFaults({.refuse = true}); break;
        case Cause::Garbling: sim.setFaults({.badChecksum = true}); break;
        case Cause::NoSuchPort: port = QStringLiteral("7"); break;
        case Cause::InUseByAnotherProgram:
            holder = std::make_unique<TComm>();
            holder->Device = sim.devicePath();
            holder->Open();
            EXPECT_TRUE(holder->isOpen());
            break;
        case Cause::Permission:
            // The device by its own name: a user without rights reaches no port folder.
            port = sim.ptyPath();
            if (geteuid() == 0)
                prefix = {QStandardPaths::findExecutable("setpriv"), "--reuid=65534", "--regid=65534", "--clear-groups"};
            else
                QFile::setPermissions(sim.ptyPath(), {});
            break;
        case Cause::Lost: sim.setFaults({.hangUpAfter = 0}); break;
        case Cause::NotAUnit: sim.setIdentity(QStringLiteral("MODEM V.34")); break;
        }
    }

    CliRun qorctl(const QStringList& words, bool verbose = false) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", dir.path());
        p.setProcessEnvironment(env);
        const QString qorctl = qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl";
        const QStringList args = QStringList{"-q"} + (verbose ? QStringList{"-v"} : QStringList{}) +
                                 QStringList{"-com", port} + words;
        if (prefix.isEmpty())
            p.start(qorctl, args);
        else
            p.start(prefix.first(), prefix.mid(1) + QStringList{qorctl} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // The expected line with the rig's names filled in.
    QString expected(const char* line) const
    {
        return QString::fromLatin1(line)
            .replace("%PORT%", port.contains('/') ? port : "COM" + port)
            .replace("%DIR%", dir.path())
            .replace("%PTY%", sim.ptyPath())
            .replace("%PID%", QString::number(QCoreApplication::applicationPid()));
    }
};

// `line` equals `pattern`, where each "*" of the pattern stands for any text.
bool matches(const QString& line, const QString& pattern)
{
    const QStringList parts = pattern.split('*');
    qsizetype at = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const qsizetype found = line.indexOf(parts[i], at);
        if (found < 0 || (i == 0 && found != 0)) return false;
        at = found + parts[i].size();
    }
    return parts.last().isEmpty() || line.endsWith(parts.last());
}

class QorctlFailureCause : public ::testing::TestWithParam<Row> {};

TEST_P(QorctlFailureCause, OneLineNamesItForEveryCommandAndTheJsonCarriesIt)
{
    const Row& row = GetParam();
    if (row.cause == Cause::Permission && geteuid() == 0 && QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "as root, a device is refused only to another user: needs setpriv";
    struct Command {
        QStringList words;
        qorjson::Kind json;
        bool hasJson;
    };
    const Command commands[] = {{{"recall", "--json", "12"}, qorjson::Kind::Recall, true},
                                {{"status", "--json"}, qorjson::Kind::Status, true},
                                {{"identify"}, qorjson::Kind::Status, false},
                                {{"backup", "x.qor"}, qorjson::Kind::Status, false}};
    for (const Command& c : commands) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        // A fresh unit for each: a lost line takes its port with it.
        const CauseRig rig(row.cause);
        const QString line = rig.expected(row.line);
        const CliRun r = rig.qorctl(c.words);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(matches(r.err.chopped(r.err.endsWith('\n') ? 1 : 0), line))
            << r.err.toStdString() << "\nexpected: " << line.toStdString();
        if (c.hasJson) {
            const QJsonObject o = qorjson::expectSchema(r.out, c.json);
            EXPECT_FALSE(o["ok"].toBool());
            EXPECT_EQ(o["error"].toObject()["cause"].toString(), QString::fromLatin1(row.key));
            EXPECT_EQ(o["error"].toObject()["message"].toString() + "\n", r.err);
            EXPECT_EQ(o["port"].toString(), rig.port.contains('/') ? rig.port : "COM" + rig.port);
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
    // -v: the search's log first, then the same line.
    const CauseRig rig(row.cause);
    const CliRun r = rig.qorctl({"identify"}, true);
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.err.trimmed().split('\n');
    ASSERT_GE(lines.size(), 3) << r.err.toStdString();
    EXPECT_TRUE(lines.first().startsWith("Checking ")) << r.err.toStdString();
    EXPECT_TRUE(matches(lines.last(), rig.expected(row.line))) << r.err.toStdString();
}

#define PROBLEM "QOR Communication Problem: "
#define REFUSED                                                                                                \
    PROBLEM "the device on COM3 answers, but refuses the identification or answers garbled: is it the QOR digital, " \
            "at 19200 baud, on a sound cable?"
// clang-format off
const Row rows[] = {
    {"Silent", Cause::Silent, "silent",
     PROBLEM "no answer on COM3: is the unit switched on, and the cable plugged in at both ends?"},
    // A refusal and a garbled answer look alike to the search: one cause.
    {"Refusing", Cause::Refusing, "refused", REFUSED},
    {"Garbling", Cause::Garbling, "refused", REFUSED},
    {"NoSuchPort", Cause::NoSuchPort, "noSuchPort", PROBLEM "no such port: COM7 (%DIR%/COM7 does not exist)"},
    // The holder's lock names it (here the test itself).
    {"InUseByAnotherProgram", Cause::InUseByAnotherProgram, "inUse",
     PROBLEM "COM3 is in use by another program. Close that program (* (pid %PID%)) and try again."},
    {"Permission", Cause::Permission, "permission",
     PROBLEM "No permission to open %PTY%. Add your user to the group * (sudo adduser $USER *), then log out and in "
             "again."},
    {"LostDuringTheIdentification", Cause::Lost, "lost",
     PROBLEM "COM3 went away during the identification. Check the cable and the adapter."},
    {"AnotherDevice", Cause::NotAUnit, "notAUnit", PROBLEM "the device on COM3 is no QOR digital (it answered \"MODEM V.34\")"},
};
// clang-format on

std::string rowName(const ::testing::TestParamInfo<Row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Causes, QorctlFailureCause, ::testing::ValuesIn(rows), rowName);

} // namespace

// A unit that answers: the same schema, with what the unit holds.
TEST(QorctlJson, RecallAndStatusOfAConnectedUnit)
{
    CauseRig rig(Cause::Silent);
    rig.sim.setFaults({});
    rig.sim.setActivePreset(0, 12);
    const QString name = QString::fromStdString(asWritten(sampleUnitMemory()).presets[DisplayToRecord(11)].name());

    CliRun r = rig.qorctl({"recall", "--json", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    QJsonObject o = qorjson::expectSchema(r.out, qorjson::Kind::Recall);
    EXPECT_EQ(o, QJsonObject({{"ok", true}, {"port", "COM3"}, {"answeredBy", "unit"},
                              {"preset", QJsonObject{{"number", "12"}, {"name", name}}}}));

    r = rig.qorctl({"status", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    o = qorjson::expectSchema(r.out, qorjson::Kind::Status);
    EXPECT_EQ(QJsonValue(o["identity"]), QJsonValue("QOR digital"));
    EXPECT_EQ(QJsonValue(o["firmware"]), QJsonValue("2.16"));
    EXPECT_EQ(o["activePreset"].toObject(), QJsonObject({{"number", "12"}, {"name", name}}));
    EXPECT_EQ(QJsonValue(o["card"]), QJsonValue(true));

    // A card preset without a card: refused, with a cause of its own.
    rig.sim.setCardPresent(false);
    r = rig.qorctl({"recall", "--json", "A"});
    EXPECT_EQ(r.exitCode, 1);
    o = qorjson::expectSchema(r.out, qorjson::Kind::Recall);
    EXPECT_EQ(QJsonValue(o["error"].toObject()["cause"]), QJsonValue("noCard"));
    EXPECT_EQ(o["error"].toObject()["message"].toString() + "\n", r.err);
    r = rig.qorctl({"status", "--json"});
    o = qorjson::expectSchema(r.out, qorjson::Kind::Status);
    EXPECT_EQ(QJsonValue(o["card"]), QJsonValue(false));
}
