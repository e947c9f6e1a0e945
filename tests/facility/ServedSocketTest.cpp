// A unit the service holds answers on its local socket what a panel answers there: a held
// unit watching it shows the same state, list and chain, recalls through it and backs it up.
#include "../control/Waiting.h"
#include "StartServed.h"
#include "../presets/SimRig.h"

#include "facility/HeldUnit.h"
#include "facility/ServedUnit.h"
#include "link/Port.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::facility;

TEST(ServedUnitSocket, AnswersWhatAPanelAnswers)
{
    QTemporaryDir dir;
    qputenv("QOR_PORT_DIR", dir.path().toLocal8Bit());
    qorsim::Simulator sim;
    QString error;
    ASSERT_TRUE(sim.start(dir.path(), 3, &error)) << error.toStdString();
    putOnUnit(sim, asWritten(sampleUnitMemory()));
    const auto unit = startServedOnCom3();
    ServedUnit& served = *unit;

    HeldUnit held("studio1", portDevice(3));
    held.start();
    // Once the service has read everything, the watcher shows it alike.
    auto alike = [&] {
        UnitState a = held.state(), b = served.state();
        a.holder = b.holder;
        a.lastAnswerMs = b.lastAnswerMs;
        return held.watching() && a == b && held.presets() == served.presets() && held.chain() == served.chain()
            && !b.firmware.isEmpty() && !held.chain().isEmpty();
    };
    ASSERT_TRUE(waitUntil(alike, 60000)) << held.state().where.toStdString();

    bool done = false, ok = false;
    QString text;
    held.recall(11, {"web", "desk", ""}, [&](bool o, const QString& t) {
        done = true;
        ok = o;
        text = t;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    EXPECT_TRUE(ok) << text.toStdString();
    EXPECT_TRUE(waitUntil([&] { return held.state().activePreset == 11 && alike(); }, 20000));

    QByteArray byHeld, byServed;
    done = false;
    held.backup({"web", "desk", ""}, {}, [&](bool o, const QByteArray& d, const QString& e) {
        done = true;
        EXPECT_TRUE(o) << e.toStdString();
        byHeld = d;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 120000));
    done = false;
    served.backup({"web", "desk", ""}, {}, [&](bool, const QByteArray& d, const QString&) {
        done = true;
        byServed = d;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 120000));
    EXPECT_FALSE(byHeld.isEmpty());
    EXPECT_EQ(byHeld, byServed);
}
