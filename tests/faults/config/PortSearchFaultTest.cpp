// The configuration program's start-up search (the port given as -com 4)
// against every fault: what the search window logs, whether it asks to go on
// without a unit, and whether the unit counts as present (menus enabled).
#include "FaultRig.h"

#include "link/PortSearch.h"

#include <vector>

using faultsc::Fault;

namespace {

struct RecordingSearchUi : SearchUi {
    QStringList log;
    int asked = 0;
    void clearLog() override { log.clear(); }
    void addLog(const QString& line) override { log << line; }
    bool askContinue() override
    {
        ++asked;
        return true;
    }
};

struct Row {
    Fault fault;
    bool present;
};

// The search sends one request; "midway" faults break the line at once.
const Row rows[] = {
    {Fault::Clean, true},         {Fault::Silent, false},   {Fault::Refuse, false},
    {Fault::BadChecksum, false},  {Fault::Noise, true},     {Fault::SilentAfter, false},
    {Fault::BusyPolls, true},     {Fault::HangUp, false},   {Fault::CardAbsent, true},
};

void PrintTo(const Row& r, std::ostream* os) { *os << faultsc::faultName(r.fault); }

class SearchFaults : public ::testing::TestWithParam<Row> {
protected:
    faultsc::UnitOnPty unit{4};
    RecordingSearchUi ui;
};

TEST_P(SearchFaults, Table)
{
    const Row& row = GetParam();
    unit.start(false);
    faultsc::applyFault(unit.sim, row.fault, 0);
    const faultsc::Snapshot filesBefore = faultsc::snapshot(unit.dir.path());

    bool present = !row.present;
    EXPECT_TRUE(SearchPort(unit.comm, QStringList{"-com", "4"}, ui, &present));

    EXPECT_EQ(present, row.present);
    QStringList want{"Checking COM 4", "COM 4 OK", "Searching REZorerove on COM4"};
    if (!row.present)
        want << "REZorerove not found on COM4" << "Check of COM4 finished";
    EXPECT_EQ(ui.log, want);
    // "No QOR digital connected! Continue?" only when nothing answered.
    EXPECT_EQ(ui.asked, row.present ? 0 : 1);
    EXPECT_EQ(faultsc::snapshot(unit.dir.path()), filesBefore);
}

INSTANTIATE_TEST_SUITE_P(StartUp, SearchFaults, ::testing::ValuesIn(rows),
                         [](const auto& info) { return faultsc::rowName("PortSearch", info.param.fault); });

}  // namespace
