// The qorsim program as a new user first meets it: a unit from the factory, whose
// presets, card and configuration a first backup reads into files that open cleanly.
#include "RecordingUi.h"

#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/LinkGate.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor;

namespace {

struct QorsimProgram {
    QTemporaryDir dir;
    QProcess sim;

    explicit QorsimProgram(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", dir.path());
        sim.setProcessEnvironment(env);
        sim.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorsim", QStringList{"--port", "3"} + args);
        QByteArray out;
        while (!out.contains("->") && sim.waitForReadyRead(10000))
            out += sim.readAllStandardOutput();
        EXPECT_TRUE(out.contains("->")) << sim.readAllStandardError().toStdString();
    }
    ~QorsimProgram()
    {
        sim.terminate();
        sim.waitForFinished(10000);
    }

    // qorctl -q -com 3 ARGS; exit status and stderr (stdout in `out` when given).
    std::pair<int, QString> qorctl(const QStringList& args, QString* out = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_PORT_DIR", dir.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("QOR_BINARY_DIR") + "/bin/qorctl", QStringList{"-q", "-com", "3"} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out)
            *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// Opens a preset file as the panel's OPEN FILE does, with the gate closed.
struct Opened {
    bool ok = false;
    QStringList messages;
    PresetMemory memory;
};
Opened openPresetFile(const QString& path, PresetFileKind kind)
{
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    LinkGate gate{comm};
    Opened o;
    RecordingUi ui;
    UnitOperations ops{gate, o.memory, ui};
    PresetTransfers transfers{ops};
    o.ok = transfers.LoadFile(path, kind).ok;
    o.messages = ui.texts();
    return o;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(FactoryUnit, FirstBackupsOfADefaultQorsimOpenWithoutAWord)
{
    QorsimProgram unit({});

    auto r = unit.qorctl({"backup", unit.path("presets.qor")});
    ASSERT_EQ(r.first, 0) << r.second.toStdString();
    Opened all = openPresetFile(unit.path("presets.qor"), PresetFileKind::AllPresets);
    EXPECT_TRUE(all.ok);
    EXPECT_EQ(all.messages, QStringList());
    // An invalid preset among 1 to 50 would be renamed without a message.
    for (int i = 0; i < InternalPresets; ++i)
        ASSERT_EQ(all.memory.presets[i].name(), "default") << "record " << i;

    r = unit.qorctl({"backup", unit.path("card.qsm")});
    ASSERT_EQ(r.first, 0) << r.second.toStdString();
    Opened card = openPresetFile(unit.path("card.qsm"), PresetFileKind::CardPresets);
    EXPECT_TRUE(card.ok);
    EXPECT_EQ(card.messages, QStringList());
    EXPECT_EQ(card.memory.holderText(), "");
    for (int record : {100, 102, 104})
        EXPECT_EQ(card.memory.presets[record].name(), "default");

    r = unit.qorctl({"config-read", unit.path("unit.tlq")});
    ASSERT_EQ(r.first, 0) << r.second.toStdString();
    // The default record: "br" 1.x, replacing internal presets enabled, all else 0
    // (the file carries the version of the records this program writes).
    QByteArray config = readFile(unit.path("unit.tlq"));
    ASSERT_EQ(config.size(), 56);
    EXPECT_EQ(config.left(3), QByteArray("br\x01"));
    EXPECT_EQ(config.at(7), 1);
    config[3] = config[7] = 0;
    EXPECT_EQ(config.mid(3), QByteArray(53, '\0'));
}

TEST(FactoryUnit, BlankQorsimHasNoPresetData)
{
    QorsimProgram unit({"--blank"});
    const auto r = unit.qorctl({"backup", unit.path("presets.qor")});
    EXPECT_EQ(r.first, 1);
    EXPECT_TRUE(r.second.contains("Invalid Preset Data.")) << r.second.toStdString();
    EXPECT_FALSE(QFile::exists(unit.path("presets.qor")));
}

// The quick start's recall: the unit from the factory holds 100 alike presets, so only the
// preset read right before the activation tells which one of them plays.
TEST(FactoryUnit, StatusReportsThePresetRecalledLast)
{
    struct Case {
        const char* name;
        QStringList simOptions;
        QStringList recalls;
        const char* active;
    };
    const Case cases[] = {
        {"an internal preset", {}, {"12"}, "Active preset: 12 default\n"},
        {"a card preset", {}, {"B"}, "Active preset: B default\n"},
        {"the last of several", {}, {"12", "C", "51"}, "Active preset: 51 default\n"},
        {"a fixed active preset", {"--fixed-active-preset"}, {"12"}, "Active preset: 1 default\n"},
        {"a fixed one as given", {"--fixed-active-preset", "--active-preset", "1,3"}, {"12"},
         "Active preset: C default\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorsimProgram unit(c.simOptions);
        for (const QString& word : c.recalls) {
            const auto r = unit.qorctl({"recall", word});
            ASSERT_EQ(r.first, 0) << r.second.toStdString();
        }
        QString out;
        const auto r = unit.qorctl({"status"}, &out);
        EXPECT_EQ(r.first, 0) << r.second.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.active))) << out.toStdString();
    }
}
