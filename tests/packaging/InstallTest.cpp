// The installed tree as a user gets it: the layout, the menu entries, the
// manual's MIME type, and both programs started exactly as their menu entries
// say, against the simulator from the same tree.
#include "DesktopEntry.h"
#include "VncKeyboard.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

namespace {

constexpr int kLongWaitMs = 90000;  // a generous bound, never a measured time

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Installs once per test program. QOR_INSTALLED_PREFIX names a tree installed
// already: the clean-machine check runs this program against the package's /usr.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = qEnvironmentVariable("QOR_INSTALLED_PREFIX");
        if (!prefix_.isEmpty())
            return;
        tmp_ = std::make_unique<QTemporaryDir>();
        // A space in the prefix: the entries must quote what they name.
        prefix_ = tmp_->filePath(QStringLiteral("qor prefix"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QOR_CMAKE_COMMAND),
                {"--install", qEnvironmentVariable("QOR_BINARY_DIR"), "--prefix", prefix_});
        const bool done = p.waitForFinished(kLongWaitMs);
        installLog_ = QString::fromLocal8Bit(p.readAll());
        installed_ = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static void TearDownTestSuite() { tmp_.reset(); }

    void SetUp() override { ASSERT_TRUE(installed_) << installLog_.toStdString(); }

    static QString path(const QString& relative) { return prefix_ + '/' + relative; }

    static inline QString prefix_, installLog_;
    static inline bool installed_ = true;
    static inline std::unique_ptr<QTemporaryDir> tmp_;
};

TEST_F(InstalledTree, ProgramsSkinIconsAndMimeTypeLandInTheUsualPlaces)
{
    for (const char* program : {"Qorremote", "Tlq", "qorsim", "qorctl"}) {
        const QFileInfo info(path(QStringLiteral("bin/") + program));
        EXPECT_TRUE(info.isFile() && info.isExecutable()) << program;
    }

    // The skin: qor.ini, every bitmap it names and its @2x drawing, both manuals; and the warnings
    // a user may switch off are all on, as the panel ships.
    const QDir skin(path("share/qor/skin"));
    const QString ini = readText(skin.filePath("qor.ini"));
    ASSERT_FALSE(ini.isEmpty());
    QStringList expected{"VADu_ruvuzo.zed", "vadu_ruvuzo.zed"};
    for (const auto& m : QRegularExpression("=\\s*([^\\s,;]+\\.bmp)", QRegularExpression::CaseInsensitiveOption)
                             .globalMatch(ini))
        expected << m.captured(1);
    EXPECT_TRUE(expected.contains("main0.bmp")) << "no bitmaps named in qor.ini";
    // Each with its picture for high-density screens ("main0@2x.bmp").
    for (const QString& name : QStringList(expected))
        if (name.endsWith(".bmp", Qt::CaseInsensitive))
            expected << name.chopped(4) + "@2x" + name.right(4);
    for (const QString& name : expected)
        EXPECT_TRUE(QFileInfo(skin.filePath(name)).isFile()) << name.toStdString();
    const QString warnings = ini.section(QRegularExpression("\\[Warnings\\]"), 1).section('[', 0, 0);
    for (const QString& raw : warnings.split('\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(';')) {
            EXPECT_TRUE(line.endsWith("=1")) << "qor.ini [Warnings]: " << line.toStdString();
        }
    }

    for (const char* icon : {"qorremote", "tlq"}) {
        QFile svg(path(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon)));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << icon;
        QXmlStreamReader xml(&svg);
        ASSERT_TRUE(xml.readNextStartElement()) << icon;
        EXPECT_EQ(xml.name(), QLatin1String("svg")) << icon;
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << icon << ": " << xml.errorString().toStdString();
    }

    // The manuals are HTML: "*.zed" must map to text/html for the desktop's viewer.
    QFile mime(path("share/mime/packages/qor.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&mime);
    QString type;
    QStringList globsForHtml;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value("type").toString();
        else if (xml.name() == QLatin1String("glob") && type == "text/html")
            globsForHtml << xml.attributes().value("pattern").toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(globsForHtml, QStringList{"*.zed"});
}

// `man qorctl` and `qorctl <Tab>`: the pages in section 1, compressed as Debian
// wants them (no file name, no time stamp), and the completions where bash-completion
// loads them by the command's name.
TEST_F(InstalledTree, ManualPagesAndCompletionLandWhereManAndBashLook)
{
    for (const char* program : {"Qorremote", "Tlq", "qorsim", "qorctl"}) {
        const QString page = path(QStringLiteral("share/man/man1/%1.1.gz").arg(program));
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << program;
        const QByteArray head = f.read(8);
        ASSERT_EQ(head.size(), 8) << program;
        EXPECT_EQ(head.left(2), QByteArray("\x1f\x8b")) << program;
        EXPECT_EQ(head.at(3) & 0x08, 0) << program << ": the file name is stored";
        EXPECT_EQ(head.mid(4, 4), QByteArray(4, '\0')) << program << ": a time stamp is stored";
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"), {"-dc", page});
        ASSERT_TRUE(gunzip.waitForFinished(kLongWaitMs)) << program;
        EXPECT_TRUE(gunzip.readAllStandardOutput().startsWith(QByteArray(".TH ") + QByteArray(program).toUpper() + " 1 "))
            << program;
    }
    for (const char* program : {"qorsim", "qorctl"}) {
        const QString script = path(QStringLiteral("share/bash-completion/completions/") + program);
        QProcess bash;
        bash.start(QStringLiteral("bash"),
                   {"--norc", "-c", QStringLiteral(". \"$1\" && complete -p %1").arg(program), "bash", script});
        ASSERT_TRUE(bash.waitForFinished(kLongWaitMs)) << program;
        EXPECT_EQ(bash.exitCode(), 0) << program << ": " << bash.readAllStandardError().toStdString();
        EXPECT_TRUE(bash.readAllStandardOutput().endsWith(QByteArray(" ") + program + "\n")) << program;
    }
}

// What Debian asks of an installed package besides the programs, and the service. Under
// /usr (the package) the unit goes where Debian 12 keeps units; under any other prefix it
// stays below the prefix, so `cmake --install --prefix ~/.local` writes nothing outside it.
TEST_F(InstalledTree, CopyrightChangelogMetadataAndServiceLandInTheirPlaces)
{
    EXPECT_TRUE(readText(path("share/doc/qor/copyright"))
                    .startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    // Its time stamp and compression are lintian's to check, in the package.
    QFile changelog(path("share/doc/qor/changelog.Debian.gz"));
    ASSERT_TRUE(changelog.open(QIODevice::ReadOnly));
    EXPECT_EQ(changelog.read(2), QByteArray("\x1f\x8b"));

    for (const char* app : {"qorremote", "tlq"}) {
        const QString metainfo = readText(path(QStringLiteral("share/metainfo/org.example.qor.%1.metainfo.xml").arg(app)));
        EXPECT_TRUE(metainfo.contains(QStringLiteral("<id>org.example.qor.%1</id>").arg(app))) << app;
        EXPECT_TRUE(metainfo.contains(QStringLiteral(">%1.desktop</launchable>").arg(app))) << app;
        EXPECT_FALSE(metainfo.contains('@')) << app << ": a placeholder left unfilled";
    }

    const QString unitDir = QFileInfo(prefix_).absoluteFilePath() == "/usr" ? QStringLiteral("/lib/systemd/system")
                                                                             : path("lib/systemd/system");
    EXPECT_TRUE(readText(unitDir + "/qor-serve@.service").contains("\nExecStart=/usr/bin/qorctl ")) << unitDir.toStdString();
}

struct EntryCase {
    const char* file;
    const char* program;
    const char* icon;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.file; }

const EntryCase kEntries[] = {
    {"qorremote.desktop", "Qorremote", "qorremote"},
    {"tlq.desktop", "Tlq", "tlq"},
};

class MenuEntry : public InstalledTree, public ::testing::WithParamInterface<EntryCase> {
protected:
    QString entryPath() const { return path(QStringLiteral("share/applications/") + GetParam().file); }
};

TEST_P(MenuEntry, NamesTheInstalledProgramSkinFolderAndIcon)
{
    const DesktopEntry e = DesktopEntry::read(entryPath());
    ASSERT_TRUE(e.error.isEmpty()) << e.error.toStdString();
    EXPECT_EQ(e.keys.value("Type"), "Application");
    // Both programs find their port themselves (search of ports 1 to 4): no -com.
    const QString program = QFileInfo(path(QStringLiteral("bin/") + GetParam().program)).absoluteFilePath();
    EXPECT_EQ(e.execArgv(), QStringList{program});
    EXPECT_EQ(e.keys.value("TryExec"), program);
    // The working folder holds qor.ini and the manual.
    EXPECT_EQ(e.keys.value("Path"), QFileInfo(path("share/qor/skin")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(e.keys.value("Path") + "/qor.ini").isFile());
    EXPECT_EQ(e.keys.value("Icon"), GetParam().icon);
    EXPECT_TRUE(QFileInfo(path("share/icons/hicolor/scalable/apps/" + e.keys.value("Icon") + ".svg")).isFile());

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        return;  // a bare machine (the clean-install check): the checks above only
    QProcess v;
    v.setProcessChannelMode(QProcess::MergedChannels);
    v.start(validator, {entryPath()});
    ASSERT_TRUE(v.waitForFinished(kLongWaitMs));
    EXPECT_EQ(v.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(v.readAll()), QString());
}

// Starts the installed simulator on port 1 and the program from its entry, and
// waits until the simulator's transcript shows the program's port search found
// it. Tlq asks for its password first: it runs on Qt's VNC platform, so the test
// can see its window painted and type the default password, with no X server.
TEST_P(MenuEntry, StartsAsTheEntrySaysAndFindsTheUnit)
{
    const DesktopEntry e = DesktopEntry::read(entryPath());
    const QStringList argv = e.execArgv();
    ASSERT_FALSE(argv.isEmpty());

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString ports = work.filePath("ports"), config = work.filePath("config");
    ASSERT_TRUE(QDir().mkpath(ports) && QDir().mkpath(config));
    const QString transcript = work.filePath("transcript.txt");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_PORT_DIR", ports);
    env.insert("XDG_CONFIG_HOME", config);  // the default password, and no user settings touched

    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(path("bin/qorsim"), {"--port", "1", "--transcript", transcript});
    QByteArray simOut;
    while (!simOut.contains("->") && sim.waitForReadyRead(kLongWaitMs))
        simOut += sim.readAllStandardOutput();
    ASSERT_TRUE(simOut.contains("->")) << sim.readAllStandardError().toStdString();

    const bool typesPassword = QString(GetParam().program) == "Tlq";
    const uint16_t vncPort = typesPassword ? VncKeyboard::freePort() : 0;
    if (typesPassword)
        env.insert("QT_QPA_PLATFORM", QStringLiteral("vnc:size=320x240:port=%1").arg(vncPort));
    else
        env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess app;
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(e.keys.value("Path"));
    app.start(argv.first(), argv.mid(1));
    ASSERT_TRUE(app.waitForStarted(kLongWaitMs)) << app.errorString().toStdString();
    // Waits on the program itself, so an early end is noticed at once.
    const QDeadlineTimer deadline(kLongWaitMs);
    auto stillRunning = [&](int waitMs) { return !deadline.hasExpired() && !app.waitForFinished(waitMs); };
    auto appOutput = [&] { return QString::fromLocal8Bit(app.readAllStandardError()).toStdString(); };

    if (typesPassword) {
        VncKeyboard vnc;
        bool connected = false;
        while (!connected && stillRunning(50))
            connected = vnc.connectTo(vncPort, kLongWaitMs);
        ASSERT_TRUE(connected) << vnc.error().toStdString() << appOutput();
        ASSERT_TRUE(vnc.waitForPaint()) << vnc.error().toStdString();
        ASSERT_TRUE(vnc.typeLine("QORdigital")) << vnc.error().toStdString();
    }

    // The port search's Identify, answered by the unit.
    auto found = [&] { return readText(transcript).contains(QRegularExpression("\\bin +Identify")); };
    while (!found() && stillRunning(50)) {
    }
    EXPECT_TRUE(found()) << "program output: " << appOutput() << "\ntranscript:\n"
                         << readText(transcript).toStdString();

    app.terminate();
    if (!app.waitForFinished(kLongWaitMs))
        app.kill();
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(kLongWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Installed, MenuEntry, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
