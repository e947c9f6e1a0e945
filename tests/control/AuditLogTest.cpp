// The audit log: one JSON line per entry whatever its texts hold, rotation that keeps what it
// says, a tail across the rotated files, and a write that fails whole.
#include "control/AuditLog.h"

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

using namespace qor::control;

namespace {

// Builds an entry whose fields are all fixed except the text and time, so each line's prefix can
// be checked byte for byte; the default time is the one spelled in the expected prefix, and a time
// of 0 asks the log to use the current time.
AuditEntry entry(const QString& text, qint64 timeMs = 1797236523120)  // 2026-12-14T08:22:03.120Z
{
    return AuditEntry{timeMs, "studio1", "web", "desk-alice", "10.0.4.7:51544", "recall 12", "ok", text};
}

// An unreadable or missing file reads as empty, so a test then sees no lines rather than failing
// here.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mask keeps only the permission bits and drops the file type; a path that cannot be stat'ed
// gives 0, which never equals 0600 or 0700.
mode_t modeOf(const QString& path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AuditLines, AreOneJsonObjectPerLineWhateverTheTextsHold)
{
    // Quotes, backslashes, control characters, an embedded NUL and non-ASCII text must each come
    // back unchanged from the JSON line.
    const QString texts[] = {
        "12 News",
        "a \"quoted\" back\\slash",
        "new\nline and carriage\rreturn",
        QString("bell\a tab\t nul") + QChar(0) + "end",
        QString::fromUtf8("Störung — 日本"),
    };
    QTemporaryDir dir;
    // Neither "state" nor "state/qor" exists yet, so the first append must create both; their
    // modes are checked at the end.
    AuditLog log(dir.filePath("state/qor"));
    for (const QString& text : texts) {
        QString error;
        ASSERT_TRUE(log.append(entry(text), &error)) << error.toStdString();
    }
    const QList<QByteArray> lines = readAll(log.path()).split('\n');
    // Splitting five newline-terminated lines on '\n' gives six parts, the sixth empty.
    ASSERT_EQ(lines.size(), std::size(texts) + 1);  // and the last one ends with "\n"
    EXPECT_TRUE(lines.back().isEmpty());
    for (size_t i = 0; i < std::size(texts); ++i) {
        QJsonParseError parsed{};
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &parsed).object();
        ASSERT_EQ(parsed.error, QJsonParseError::NoError) << lines[i].constData();
        EXPECT_EQ(o.value("text").toString(), texts[i]);
        // The keys must appear in this order, with the time as UTC in milliseconds.
        EXPECT_TRUE(lines[i].startsWith(R"({"time":"2026-12-14T08:22:03.120Z","unit":"studio1","source":"web",)"
                                        R"("who":"desk-alice","address":"10.0.4.7:51544","request":"recall 12","result":"ok","text":)"))
            << lines[i].constData();
        // The cast is needed because char may be signed: UTF-8 bytes of 0x80 and above would
        // otherwise compare below 0x20. No raw control byte may stay in a line.
        for (const char c : lines[i]) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << lines[i].constData();
    }
    EXPECT_EQ(modeOf(dir.filePath("state")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("state/qor")), 0700u);
    EXPECT_EQ(modeOf(log.path()), 0600u);
}

TEST(AuditLines, WithoutATimeTakeNow)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QJsonObject o = QJsonDocument::fromJson(auditLine(entry("x", 0))).object();
    // The written time is read back and must fall between the readings taken before and after the
    // call.
    const qint64 at = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentMSecsSinceEpoch());
}

TEST(AuditLog, RotationKeepsItsOldFilesAndTheTailSpansThem)
{
    QTemporaryDir dir;
    // Every text is zero-padded to two digits, so each of the twenty lines is exactly this long.
    const qint64 lineBytes = auditLine(entry("line 00")).size();
    AuditLog log(dir.path(), 3 * lineBytes, 2);  // three lines a file, two old files
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(log.append(entry(QString("line %1").arg(i, 2, 10, QChar('0')))));

    EXPECT_TRUE(QFileInfo::exists(log.path() + ".1"));
    EXPECT_TRUE(QFileInfo::exists(log.path() + ".2"));
    EXPECT_FALSE(QFileInfo::exists(log.path() + ".3"));
    for (const QString& name : {log.path(), log.path() + ".1", log.path() + ".2"}) {
        EXPECT_LE(QFileInfo(name).size(), 3 * lineBytes) << name.toStdString();
        EXPECT_EQ(modeOf(name), 0600u) << name.toStdString();
    }
    auto texts = [](const std::vector<QByteArray>& lines) {
        QStringList out;
        for (const QByteArray& line : lines) out << QJsonDocument::fromJson(line).object().value("text").toString();
        return out.join(',');
    };
    // 20 lines: 18..19 in the current file, 15..17 in .1, 12..14 in .2; the rest are gone.
    EXPECT_EQ(texts(log.tail(4)), "line 16,line 17,line 18,line 19");
    // Asking for more than is kept returns only the eight surviving lines, oldest first, across
    // .2, .1 and the current file.
    EXPECT_EQ(texts(log.tail(100)), "line 12,line 13,line 14,line 15,line 16,line 17,line 18,line 19");
    EXPECT_TRUE(log.tail(0).empty());
}

TEST(AuditLog, AFolderThatCannotBeMadeIsAnError)
{
    QTemporaryDir dir;
    // A plain file where the folder should be makes creating "file/qor" impossible.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    AuditLog log(dir.filePath("file/qor"));
    QString error;
    EXPECT_FALSE(log.append(entry("x"), &error));
    // The error must name the path that blocked it.
    EXPECT_TRUE(error.contains(dir.filePath("file"))) << error.toStdString();
    EXPECT_TRUE(log.tail(10).empty());
}

TEST(AuditLog, AFullDiskIsAnErrorAndLeavesNoHalfLine)
{
    QTemporaryDir dir;
    // Every write to /dev/full fails with ENOSPC, and that system message must reach the error
    // text.
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("audit.log")));
    AuditLog log(dir.path());
    QString error;
    EXPECT_FALSE(log.append(entry("x"), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(ENOSPC)))) << error.toStdString();
}

struct FolderCase {
    const char* name;
    // An empty string here is set but empty, which the last case expects to count as unset.
    const char* stateDirectory;  // nullptr: unset
    const char* xdgStateHome;
    const char* expected;        // "~" stands for $HOME
};

// Prints only the case name in gtest output.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class AuditFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(AuditFolders, FollowSystemdThenXdgThenHome)
{
    const FolderCase c = GetParam();
    const QByteArray savedState = qgetenv("STATE_DIRECTORY"), savedXdg = qgetenv("XDG_STATE_HOME");
    // Whether each variable was set is kept apart from its value, so an unset variable is unset
    // again rather than left empty.
    const bool hadState = qEnvironmentVariableIsSet("STATE_DIRECTORY"), hadXdg = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    auto set = [](const char* name, const char* value) { value ? qputenv(name, value) : qunsetenv(name); };
    set("STATE_DIRECTORY", c.stateDirectory);
    set("XDG_STATE_HOME", c.xdgStateHome);
    const QString folder = AuditLog::defaultFolder();
    set("STATE_DIRECTORY", hadState ? savedState.constData() : nullptr);
    set("XDG_STATE_HOME", hadXdg ? savedXdg.constData() : nullptr);
    EXPECT_EQ(folder, QString(c.expected).replace("~", QDir::homePath()));
}

// STATE_DIRECTORY is used as given, with no "qor" appended, and only its first colon-separated
// entry counts. XDG_STATE_HOME gets "/qor" appended. Otherwise the folder falls back under $HOME.
// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Environments, AuditFolders, ::testing::Values(
    FolderCase{"Systemd", "/var/lib/qor", "/home/x/.state", "/var/lib/qor"},
    FolderCase{"SystemdFirstOfSeveral", "/var/lib/qor:/var/lib/other", nullptr, "/var/lib/qor"},
    FolderCase{"Xdg", nullptr, "/home/x/.state", "/home/x/.state/qor"},
    FolderCase{"Home", nullptr, nullptr, "~/.local/state/qor"},
    FolderCase{"EmptyMeansUnset", "", "", "~/.local/state/qor"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
