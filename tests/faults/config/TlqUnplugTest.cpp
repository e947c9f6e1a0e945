// The configuration window when the unit's cable is pulled in the middle of a
// transfer started from its menus: one loss message, the held record as it was,
// no file left behind, the unit menus off; then the unit is plugged in again
// behind the same COM link and the next Save to Unit reaches it without a restart.
#include "FaultRig.h"

#include "../../maintenance/SRecordText.h"
#include "config/ConfigDialogs.h"
#include "config/MainForm.h"
#include "config/maintenance/MessageBoxes.h"
#include "config/maintenance/Updateu.h"
#include "link/LinkLost.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>

using namespace qor::config;

namespace {

using Clock = std::chrono::steady_clock;

qint64 msSince(Clock::time_point t0, Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - t0).count();
}

// Every error box of the main window and of the update window, with when it came.
struct Messages {
    QStringList shown;  // "caption|text"
    std::vector<Clock::time_point> at;
    void add(const QString& text, const QString& caption)
    {
        shown << caption + "|" + text;
        at.push_back(Clock::now());
    }
};

struct RecordingDialogs : ConfigDialogs {
    Messages* messages;
    QStringList* questions;
    RecordingDialogs(Messages* m, QStringList* q) : messages(m), questions(q) {}
    QString openFileName(QWidget*) override { return {}; }
    QString saveFileName(QWidget*) override { return {}; }
    bool askYesNo(QWidget*, const QString& t, const QString& c) override
    {
        *questions << c + "|" + t;
        return true;
    }
    void stop(QWidget*, const QString& t, const QString& c) override { messages->add(t, c); }
    void inform(QWidget*, const QString& t, const QString& c) override { messages->add(t, c); }
    bool openDocument(const QString&) override { return false; }
};

struct RecordingBoxes : qor::MessageBoxes {
    Messages* messages;
    explicit RecordingBoxes(Messages* m) : messages(m) {}
    void stop(QWidget*, const QString& t, const QString& c) override { messages->add(t, c); }
    void information(QWidget*, const QString& t, const QString& c) override { messages->add(t, c); }
};

// A record the window shows and collects unchanged, and one the unit holds.
QByteArray programRecord()
{
    QByteArray r("br\x01\x0a\x01\x02\x00\x01\x01\x01\x00\x00\x83\x00\x00\x00\x44\x00\x00\x00\xf6\x00\x00\x00\xf4", 25);
    return r + QByteArray(ConfigRecord::Size - r.size(), '\0');
}

ConfigRecord toRecord(const QByteArray& b)
{
    ConfigRecord r;
    for (int i = 0; i < ConfigRecord::Size; ++i)
        r.set(i, uint8_t(b[i]));
    return r;
}

QByteArray bytesOf(const ConfigRecord& r) { return QByteArray(reinterpret_cast<const char*>(r.data()), ConfigRecord::Size); }

QAction* unitItem(TMainForm& form, const QString& text)
{
    for (QAction* a : form.UnitMenu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

class TlqUnplug;

struct Row {
    const char* name;
    int answered;  // frames the unit answers from the transfer's start before the cable goes
    std::function<void(TlqUnplug&)> run;
    const char* also = "";  // said after the loss message, on a line of its own
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class TlqUnplug : public ::testing::TestWithParam<Row> {
public:
    std::atomic<qint64> hangUpTicks{-1};
    qorsim::Simulator sim{[this] {
        qorsim::Options o;
        // The moment the cable went: the frame the unit took no more.
        o.onFrame = [this](const qorsim::Frame& f) {
            if (f.text.endsWith(QStringLiteral("(hang-up)")))
                hangUpTicks = Clock::now().time_since_epoch().count();
        };
        return o;
    }()};
    QTemporaryDir dir;
    Messages messages;
    QStringList questions;
    RecordingBoxes boxes{&messages};
    std::unique_ptr<TMainForm> form;
    QString oldCurrent;

    static constexpr int Com = 5;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString ports = dir.filePath(QStringLiteral("ports"));
        qputenv("QOR_PORT_DIR", ports.toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(ports, Com, &error)) << error.toStdString();
        sim.setUnitMemory(ConfigAddress, QByteArray(ConfigRecord::Size, '\x11'));
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(dir.path());
        form = std::make_unique<TMainForm>();
        form->setDialogs(std::make_unique<RecordingDialogs>(&messages, &questions));
        // The simulated unit is ready at once: no need to wait out a block preparation.
        form->transfers().wait = [](int) {};
        ASSERT_TRUE(form->startUp({"-com", QString::number(Com)}));
        ASSERT_TRUE(form->unitPresent());
        form->document().record = toRecord(programRecord());
        form->ShowRecord();
        form->show();
    }

    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(oldCurrent);
    }

    ConfigRecord collected()
    {
        ConfigRecord r = form->document().record;
        form->collectRecord(r);
        return r;
    }

    // Firmware Update from the menu bar: the file's path typed into the update
    // window, "&Yes", and after the update "&No" to close the window.
    void firmwareUpdate(const QString& path)
    {
        bool driven = false;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* update = qobject_cast<qor::TUpdateForm*>(QApplication::activeModalWidget());
            if (!update || driven)
                return;
            driven = true;
            update->setMessageBoxes(&boxes);
            update->updater().setPrepareWaitMs(0);
            QTest::keyClicks(update->FileEdit, path);
            QTest::mouseClick(update->BitBtn1, Qt::LeftButton);
            QTest::mouseClick(update->BitBtn2, Qt::LeftButton);
        });
        driver.start();
        ASSERT_TRUE(form->FirmwareUpdate1->isEnabled());
        form->FirmwareUpdate1->trigger();
        driver.stop();
        EXPECT_TRUE(driven);
    }

    void saveToUnit()
    {
        ASSERT_TRUE(form->UnitMenu->menuAction()->isEnabled());
        QAction* item = unitItem(*form, QStringLiteral("Save &to Unit"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
};

QString writeUpdateFile(const QString& path)
{
    const QByteArray image = patternBytes(48, 5);
    QByteArray text = "QOR digital firmware update\nS00600004844521B\n";
    for (int r = 0; r < 3; ++r)
        text += srecLine(1, 0x1000 + uint32_t(r * 16), image.mid(r * 16, 16)) + "\n";
    text += "S9030000FC\n";
    faultsc::writeFile(path, text);
    return path;
}

TEST_P(TlqUnplug, OneMessageThenTheNextSaveWorks)
{
    const Row& row = GetParam();
    const QString updatePath = writeUpdateFile(dir.filePath(QStringLiteral("update.txt")));
    const faultsc::Snapshot filesBefore = faultsc::snapshot(dir.path());
    const ConfigRecord held = form->document().record;

    qorsim::Faults f;
    f.hangUpAfter = sim.framesReceived() + row.answered;
    f.replugAfterMs = 300;
    sim.setFaults(f);
    row.run(*this);

    // Told once, in time, and nothing else.
    ASSERT_GE(hangUpTicks.load(), 0) << "the cable was never pulled";
    ASSERT_EQ(messages.shown, QStringList{"REZorerove|" + linkLostText() + QString::fromLatin1(row.also)});
    EXPECT_LT(msSince(Clock::time_point(Clock::duration(hangUpTicks.load())), messages.at[0]), 1000);
    // Unit menus off while the unit is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->unitPresent(); }, 1000));
    EXPECT_FALSE(form->UnitMenu->menuAction()->isEnabled());
    EXPECT_FALSE(form->FirmwareUpdate1->isEnabled());
    EXPECT_TRUE(form->reconnect.active());
    // The record held and shown as before; no file written or left behind.
    EXPECT_EQ(bytesOf(form->document().record), bytesOf(held));
    EXPECT_EQ(bytesOf(collected()), bytesOf(held));
    EXPECT_EQ(faultsc::snapshot(dir.path()), filesBefore);

    // Plugged in again: a new pty behind the same COM link (the kernel may reuse its
    // number), found by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->unitPresent(); }, 4000));
    EXPECT_EQ(sim.devicePath(), dir.filePath(QStringLiteral("ports/COM5")));
    EXPECT_TRUE(sim.pluggedIn());
    EXPECT_TRUE(form->UnitMenu->menuAction()->isEnabled());
    EXPECT_TRUE(form->FirmwareUpdate1->isEnabled());

    sim.setUnitMemory(ConfigAddress, QByteArray(ConfigRecord::Size, '\x11'));
    sim.setUnitMemory(ConfigMarkerAddress, QByteArray(1, '\0'));
    sim.clearTranscript();
    saveToUnit();
    EXPECT_EQ(sim.unitMemory(ConfigAddress, ConfigRecord::Size), bytesOf(held));
    EXPECT_EQ(sim.unitMemory(ConfigMarkerAddress, 1), QByteArray(1, char(ConfigMarker)));
    EXPECT_EQ(messages.shown.size(), 1) << messages.shown.join('\n').toStdString();
    EXPECT_EQ(form->statusBar()->currentMessage(), "Configuration saved to the unit");
    EXPECT_EQ(questions.back(), "REZorerove|Save to unit ?");
    EXPECT_EQ(faultsc::snapshot(dir.path()), filesBefore);
}

// Save to Unit: preparation, poll, then 7 writes of 8 bytes; the cable goes at the
// fourth write. Load from Unit: 4 reads of 16 bytes; it goes at the third. The
// firmware update: 5 preparations with a poll each, then 2 frames a record; it
// goes in the second record.
const Row rows[] = {
    {"SaveToUnit", 5, [](TlqUnplug& r) { r.saveToUnit(); }, "\nThe configuration was not saved."},
    {"LoadFromUnit", 2,
     [](TlqUnplug& r) { unitItem(*r.form, QStringLiteral("Load &from Unit"))->trigger(); }},
    {"FirmwareUpdate", 14, [](TlqUnplug& r) { r.firmwareUpdate(r.dir.filePath(QStringLiteral("update.txt"))); },
     "\nThe unit's firmware is incomplete: run the update again."},
};

INSTANTIATE_TEST_SUITE_P(FaultsConfigUnplug, TlqUnplug, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
