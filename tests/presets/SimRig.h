#pragma once
// The real serial code against the unit simulator on a pseudo-terminal, with the
// preset store on top and a recording window.
#include "RecordingUi.h"

#include "link/Comm.h"
#include "link/UnitSession.h"
#include "link/LinkGate.h"
#include "presets/NameRanking.h"
#include "presets/PresetFiles.h"
#include "presets/PresetTransfers.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

struct SimRig {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    LinkGate gate{comm};
    qor::PresetMemory memory;
    RecordingUi ui;
    qor::UnitOperations ops{gate, memory, ui};
    qor::PresetTransfers transfers{ops};

    SimRig()
    {
        qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
        QString error;
        EXPECT_TRUE(sim.start(dir.path(), 1, &error)) << error.toStdString();
        comm.Com = 1;
        comm.Repeat = 3;
        comm.Open();
        EXPECT_TRUE(comm.isOpen());
        gate.connected = true;
        ops.prepareWaitMs = 10;
        sim.clearTranscript();
    }

    // Payloads the unit received, as hex, oldest first.
    std::vector<QByteArray> received() const
    {
        std::vector<QByteArray> out;
        for (const auto& f : sim.transcript())
            if (f.direction == qorsim::Frame::In) out.push_back(f.payload);
        return out;
    }
};

// Unit contents: named presets in memory with checksums and ranks as the program writes
// them, a card with three presets and a holder name.
inline qor::PresetMemory sampleUnitMemory()
{
    qor::PresetMemory m;
    for (int i = 0; i < qor::ImageRecords; ++i) {
        m.presets[i].setName("Voice " + std::to_string(1000 - i));
        m.presets[i].setModuleWord(7, 0x10000A00u + static_cast<uint32_t>(i));
        m.presets[i].setInputWord(static_cast<uint32_t>(i) << 4);
    }
    m.setHolderText("Morning show, studio 2");
    m.holderName[31] = 0x7E; // bytes after the terminator travel unchanged
    return m;
}

inline void putOnUnit(qorsim::Simulator& sim, qor::PresetMemory m)
{
    qor::UpdateChecksums(m);
    const QByteArray all = qor::encodeAllPresets(m);
    sim.setUnitMemory(qorsim::PresetHeaderAddress, all);
    const QByteArray card = qor::encodeCardPresets(m);
    sim.setCardMemory(qorsim::CardHeaderAddress, card);
}

// What the unit holds once this program has written `m` (ranks, dates and checksums its own).
inline qor::PresetMemory asWritten(qor::PresetMemory m)
{
    qor::RankPresetNames(m);
    m.internalHeader.setDate(qor::TodayAsHeaderDate());
    m.cardHeader.setDate(qor::TodayAsHeaderDate());
    qor::UpdateChecksums(m);
    return m;
}
