// The configuration program's start-up search (the port given as -com 4)
// against every fault, through the real window and its search window: what
// the search window logs, whether it asks to go on without a unit, and
// whether the unit counts as present (the unit and firmware menus).
#include "FaultRig.h"

#include "config/ConfigDialogs.h"
#include "config/MainForm.h"
#include "link/Searchu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <vector>

using faultsc::Fault;
using namespace qor::config;

namespace {

// Boxes and file dialogs answered without a modal loop; none is expected.
struct RecordingDialogs : ConfigDialogs {
    QStringList* boxes;
    explicit RecordingDialogs(QStringList* b) : boxes(b) {}
    QString openFileName(QWidget*) override { return {}; }
    QString saveFileName(QWidget*) override { return {}; }
    bool askYesNo(QWidget*, const QString& t, const QString& c) override
    {
        *boxes << c + "|" + t;
        return false;
    }
    void stop(QWidget*, const QString& t, const QString& c) override { *boxes << c + "|" + t; }
    void inform(QWidget*, const QString& t, const QString& c) override { *boxes << c + "|" + t; }
    bool openDocument(const QString&) override { return false; }
};

struct Row {
    Fault fault;
    bool present;
};

// The search sends one request; the "midway" faults break the line at once.
const Row rows[] = {
    {Fault::Clean, true},        {Fault::Silent, false}, {Fault::Refuse, false},
    {Fault::BadChecksum, false}, {Fault::Noise, true},   {Fault::SilentAfter, false},
    {Fault::BusyPolls, true},    {Fault::HangUp, false}, {Fault::CardAbsent, true},
};

void PrintTo(const Row& r, std::ostream* os) { *os << faultsc::faultName(r.fault); }

class StartUpFaults : public ::testing::TestWithParam<Row> {
protected:
    faultsc::UnitOnPty unit{4};
};

TEST_P(StartUpFaults, Table)
{
    const Row& row = GetParam();
    unit.start(false);
    faultsc::applyFault(unit.sim, row.fault, 0);
    const faultsc::Snapshot filesBefore = faultsc::snapshot(unit.dir.path());
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(unit.dir.path());

    QStringList boxes;
    TMainForm form;
    form.setDialogs(std::make_unique<RecordingDialogs>(&boxes));
    // "No QOR digital connected! Continue?": the search window, answered Yes.
    int asked = 0;
    QString logWhenAsked;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == form.SearchForm && form.SearchForm->isVisible()) {
            ++asked;
            logWhenAsked = form.SearchForm->Memo->toPlainText();
            form.SearchForm->BitBtn1->click();
        }
    });
    answer.start();
    const bool runs = form.startUp({"-com", "4"});
    answer.stop();
    QDir::setCurrent(oldCurrent);

    EXPECT_TRUE(runs);
    EXPECT_EQ(form.unitPresent(), row.present);
    EXPECT_EQ(form.UnitMenu->menuAction()->isEnabled(), row.present);
    EXPECT_EQ(form.FirmwareUpdate1->isEnabled(), row.present);
    QStringList log{"Checking COM 4", "COM 4 OK", "Searching REZorerove on COM4"};
    if (!row.present)
        log << "REZorerove not found on COM4" << "Check of COM4 finished";
    EXPECT_EQ(form.SearchForm->Memo->toPlainText(), log.join('\n'));
    EXPECT_EQ(asked, row.present ? 0 : 1);
    if (!row.present) {
        EXPECT_EQ(logWhenAsked, log.join('\n'));
    }
    EXPECT_EQ(boxes, QStringList{});
    EXPECT_EQ(form.windowTitle(), "REZorerove - Configuration - NoName.tlq");
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(FaultsConfigStartUp, StartUpFaults, ::testing::ValuesIn(rows),
                         [](const auto& info) { return faultsc::rowName("TlqStartUp", info.param.fault); });

}  // namespace
