// Shared pieces of the configuration program's fault table: the faults by
// name, a simulated unit on a pty reached through the real serial code, and a
// snapshot of a folder to prove that nothing on disk changed.
#pragma once

#include "link/Comm.h"
#include "link/UnitSession.h"
#include "sim/Simulator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Readable failure output for Qt strings and bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << b.toHex(' ').toStdString(); }

namespace faultsc {

enum class Fault {
    Clean, Silent, Refuse, BadChecksum, Noise, SilentAfter, BusyPolls, HangUp, CardAbsent, SilentAtEnd, NeverReady,
    LateUnder,  // every write and read answered late, but inside the answer window
    LateOverWrites,  // every write acknowledged after its answer window has closed
    LateOverReads,   // every read answered after its answer window has closed
    Cancel      // the user cancels while the unit prepares its block (slow readiness)
};

inline const char* faultName(Fault f)
{
    switch (f) {
    case Fault::Clean: return "Clean";
    case Fault::Silent: return "Silent";
    case Fault::Refuse: return "Refuse";
    case Fault::BadChecksum: return "BadChecksum";
    case Fault::Noise: return "Noise";
    case Fault::SilentAfter: return "SilentMidway";
    case Fault::BusyPolls: return "SlowReadiness";
    case Fault::HangUp: return "HangUpMidway";
    case Fault::CardAbsent: return "CardAbsent";
    case Fault::SilentAtEnd: return "SilentAtEnd";
    case Fault::NeverReady: return "NeverReady";
    case Fault::LateUnder: return "LateUnderTheWindow";
    case Fault::LateOverWrites: return "WritesLateOverTheWindow";
    case Fault::LateOverReads: return "ReadsLateOverTheWindow";
    case Fault::Cancel: return "Cancel";
    }
    return "?";
}

// Readiness polls left unanswered after each block preparation in the
// slow-readiness rows: each costs one 500 ms answer window.
inline constexpr int SlowPolls = 2;

// A late answer that still falls inside the 500 ms answer window, and one that comes
// after it has closed (and must never be counted for a later frame).
inline constexpr int LateAnswerMs = 250;
inline constexpr int TooLateAnswerMs = 600;

// The rows with answers after their window rely on the link's quiet-line guard (150 ms
// after a failed round) catching an answer that is 100 ms past the window. Built with the
// sanitizers, both sides run slowly enough to push it past the guard, which no timing can
// tell from an answer to the next frame: those rows run in the plain build only.
inline bool timingRowsSkipped(Fault f)
{
#if defined(__SANITIZE_ADDRESS__)
    return f == Fault::LateOverWrites || f == Fault::LateOverReads;
#else
    (void)f;
    return false;
#endif
}

// `mid` is the number of frames the unit answers before the line goes quiet
// or is closed: chosen per transfer so that the break falls in its middle.
// `end`: frames answered in the SilentAtEnd rows, where only the closing
// frames of a write go unanswered.
inline void applyFault(qorsim::Simulator& sim, Fault f, int mid, int end = -1)
{
    qorsim::Faults faults;
    switch (f) {
    case Fault::Clean: break;
    case Fault::Silent: faults.silent = true; break;
    case Fault::Refuse: faults.refuse = true; break;
    case Fault::BadChecksum: faults.badChecksum = true; break;
    case Fault::Noise: faults.noise = true; break;
    case Fault::SilentAfter: faults.silentAfter = mid; break;
    case Fault::BusyPolls: faults.busyPolls = SlowPolls; break;
    case Fault::HangUp: faults.hangUpAfter = mid; break;
    case Fault::CardAbsent: sim.setCardPresent(false); break;
    case Fault::SilentAtEnd: faults.silentAfter = end; break;
    case Fault::NeverReady:
        // A unit that stays busy after every block preparation and says so at once:
        // the whole readiness chain runs without waiting out its answer windows.
        faults.busyPolls = 1 << 30;
        faults.refuseWhileBusy = true;
        break;
    case Fault::LateUnder:
        faults.answerDelayMs[0x31] = LateAnswerMs;
        faults.answerDelayMs[0xB0] = LateAnswerMs;
        break;
    case Fault::LateOverWrites: faults.answerDelayMs[0x31] = TooLateAnswerMs; break;
    case Fault::LateOverReads: faults.answerDelayMs[0xB0] = TooLateAnswerMs; break;
    case Fault::Cancel: faults.busyPolls = SlowPolls; break;
    }
    sim.setFaults(faults);
}

// Names and bytes of every file under `root`, except the folder holding the
// port links (a link to a pty is no file of ours).
using Snapshot = QMap<QString, QByteArray>;

inline Snapshot snapshot(const QString& root, const QString& skipDir = QStringLiteral("ports"))
{
    Snapshot out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QString skip = QDir(root).filePath(skipDir) + QLatin1Char('/');
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(skip))
            continue;
        QFile f(path);
        out.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The simulated unit on COM<com> of a private port folder, and the program's
// TComm opened on it as the port search leaves it (Repeat 3).
struct UnitOnPty {
    QTemporaryDir dir;
    qorsim::Simulator sim;
    TComm comm;
    SessionToken token = SessionToken::join(comm);  // the test is one action on the line
    int com;

    explicit UnitOnPty(int port) : com(port) {}

    QString portDir() const { return dir.filePath(QStringLiteral("ports")); }

    void start(bool openComm = true)
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("QOR_PORT_DIR", portDir().toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(portDir(), com, &error)) << error.toStdString();
        if (openComm) {
            comm.Com = com;
            comm.Repeat = 3;
            comm.Open();
            ASSERT_TRUE(comm.isOpen());
        }
        sim.clearTranscript();
    }
};

// In a hang-up row the line was closed at the frame after the answered ones,
// and nothing reached the unit after that.
inline void expectHungUp(const qorsim::Simulator& sim, int answered)
{
    int in = 0, hungUpAt = -1;
    for (const auto& f : sim.transcript()) {
        if (f.direction != qorsim::Frame::In)
            continue;
        ++in;
        if (f.text.endsWith(QStringLiteral("(hang-up)")) && hungUpAt < 0)
            hungUpAt = in;
    }
    EXPECT_EQ(hungUpAt, answered + 1);
    EXPECT_EQ(in, answered + 1);
}

inline std::string rowName(const char* transfer, Fault f) { return std::string(transfer) + "_" + faultName(f); }

}  // namespace faultsc
