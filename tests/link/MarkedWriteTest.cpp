// The marker-guarded write of the configuration save and the firmware update: the marker
// is cleared before the data and set only after every data frame was acknowledged, so a
// write that breaks off anywhere leaves no marker standing.
#include "Hex.h"
#include "link/Commands.h"
#include "link/Comm.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "link/MarkedWrite.h"
#include "link/UnitSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using qor::MarkedWriteResult;

struct Use {
    const char* name;
    uint32_t markerAddress;
    uint8_t marker;
};
// The configuration's marker and the firmware's.
const Use Uses[] = {{"config", 0x05BFFF, 0x55}, {"firmware", 0x05037F, 0xAA}};

struct Case {
    const char* name;
    int silentWrite;  // the write (0 = clearing the marker) the unit never answers; -1: none
    MarkedWriteResult result;
    bool dataStarted;
};

const uint32_t DataAddress = 0x058000;
const int DataFrames = 3;

const Case Cases[] = {
    {"all acknowledged", -1, MarkedWriteResult::Written, true},
    {"clearing not acknowledged", 0, MarkedWriteResult::MarkerNotCleared, false},
    {"first data frame not acknowledged", 1, MarkedWriteResult::DataFailed, true},
    {"last data frame not acknowledged", DataFrames, MarkedWriteResult::DataFailed, true},
    {"setting not acknowledged", DataFrames + 1, MarkedWriteResult::MarkerNotSet, true},
};

QByteArray markerWrite(uint32_t address, uint8_t value)
{
    return Cmd::memWrite(address, &value, 1);
}

TEST(MarkedWrite, TheMarkerStandsOnlyOverAWholeWrite)
{
    for (const Use& use : Uses) {
        for (const Case& c : Cases) {
            SCOPED_TRACE(std::string(use.name) + ": " + c.name);
            // Each distinct write counts once, however often it is sent again.
            QList<QByteArray> distinct;
            auto unit = [&](const QByteArray& w) -> QByteArray {
                if (w == "Start") return {};
                if (distinct.isEmpty() || distinct.last() != w) distinct << w;
                return distinct.size() - 1 == c.silentWrite ? QByteArray() : hex("06");
            };
            std::shared_ptr<FakeLine> line;
            TComm comm;
            comm.setPort(FakePort::answering(unit, &line));
            comm.Com = 1;
            comm.Open();
            SessionToken token = SessionToken::join(comm);
            line->writes.clear();

            qor::MarkedWrite w;
            w.markerAddress = use.markerAddress;
            w.marker = use.marker;
            w.tries = Cmd::MemWriteTries;
            bool dataStarted = false;
            w.writeData = [&] {
                dataStarted = true;
                const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
                for (int i = 0; i < DataFrames; ++i)
                    if (SendUntil(comm, Cmd::memWrite(DataAddress + 8u * i, bytes, 8), Cmd::MemWriteTries,
                                  TComm::Acknowledged) != 0)
                        return false;
                return true;
            };
            EXPECT_EQ(qor::writeMarked(comm, w), c.result);
            EXPECT_EQ(dataStarted, c.dataStarted);

            // What the unit took, in order: the marker's last acknowledged value decides.
            const QList<QByteArray> payloads = line->payloads();
            ASSERT_FALSE(payloads.isEmpty());
            EXPECT_EQ(show(payloads.first()), show(markerWrite(use.markerAddress, qor::ClearedMarker)));
            const bool setSent = payloads.contains(markerWrite(use.markerAddress, use.marker));
            EXPECT_EQ(setSent, c.result == MarkedWriteResult::Written || c.result == MarkedWriteResult::MarkerNotSet);
            if (setSent)
                EXPECT_EQ(show(payloads.last()), show(markerWrite(use.markerAddress, use.marker)));
        }
    }
}

}  // namespace
