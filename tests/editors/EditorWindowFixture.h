/*
 * Runs a gtest fixture that starts the unit simulator in a temporary port directory and opens the
 * serial link to it. It also wires an editor host whose write, send, redraw and broken-skin
 * callbacks land in the fixture's preset record, the link, a counter and a message list. Tests
 * load a skin, open a form with open(), drive it with the mouse helpers, and read back what the
 * unit received through sent(). SetUp must run before open(), and useSkin must succeed before any
 * form is built from its ini path.
 */
#pragma once
// A real editor window (offscreen) sending through the real serial code to the unit
// simulator on a pseudo-terminal; the frames the unit received are read back from the
// simulator's transcript and decoded.
#include "TinySkin.h"

#include "link/Comm.h"
#include "link/LinkGate.h"
#include "link/PresetWord.h"
#include "presets/PresetRecord.h"
#include "remote/EditorSkin.h"
#include "remote/SkinBitmap.h"
#include "remote/editors/Agc.h"
#include "remote/editors/Comp.h"
#include "remote/editors/Dees.h"
#include "remote/editors/Delay.h"
#include "remote/editors/Eq.h"
#include "remote/editors/Expander.h"
#include "remote/editors/Input.h"
#include "remote/editors/Lim.h"
#include "remote/editors/ModuleEditors.h"
#include "remote/editors/Reverb.h"
#include "remote/editors/Sub.h"
#include "sim/Simulator.h"
#include "tests/Wheel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qor::editors;

namespace editortest {

// One decoded incoming frame. It keeps block and slot at -1 and inputSet false when the payload
// matches neither known shape.
struct Sent {
    bool inputSet = false;
    int block = -1;
    int slot = -1;
    uint32_t word = 0;
};

// Reads the four bytes from at as a big-endian word, so bytes 12 34 56 78 give 0x12345678. Casting
// through uint8_t first keeps signed chars from sign-extending. The caller must keep at+3 inside
// b.
inline uint32_t be32(const QByteArray& b, int at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// Samples the control's picture at (2,2). frameShown instead reads red at (5,5), which the tests
// compare with the pot's position.
inline QRgb pixel(const EditorControl* c) { return c->picture().toImage().pixel(2, 2); }
inline int frameShown(const EditorPot* p) { return qRed(p->picture().toImage().pixel(5, 5)); }

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portDir.isValid());
        // Saves the old value so TearDown can restore or unset it. Setting it before sim.start and
        // comm.Open points both at the temporary directory.
        oldPortDir = qgetenv("QOR_PORT_DIR");
        qputenv("QOR_PORT_DIR", portDir.path().toLocal8Bit());
        QString error;
        ASSERT_TRUE(sim.start(portDir.path(), 1, &error)) << error.toStdString();
        comm.Com = 1;
        comm.Repeat = 3;
        comm.Open();
        ASSERT_TRUE(comm.isOpen());
        gate.connected = true;
        qor::ResetPreset(record);
        host.gate = &gate;
        // Edits go straight into the record, while sends go out over the link to the simulator.
        host.write = [this](int wordIndex, uint32_t word) { record.setWord(wordIndex, word); };
        host.send = [this](int block, int slot, uint32_t word) { SendPresetWord(gate, block, slot, word); };
        host.showModuleChain = [this] { ++chainRedraws; };
        host.brokenSkin = [this](const QString& text) { brokenMessages << text; };
        useSkin(1);
    }
    void TearDown() override
    {
        if (oldPortDir.isNull())
            qunsetenv("QOR_PORT_DIR");
        else
            qputenv("QOR_PORT_DIR", oldPortDir);
    }

    void useSkin(int knobSpeed)
    {
        skin = std::make_unique<TinySkin>(knobSpeed);
        // An ASSERT here returns only from useSkin, not from the calling test.
        ASSERT_TRUE(loadKnobStrip(skin->iniPath(), host));
    }

    template <class Form>
    std::unique_ptr<Form> open(int slot)
    {
        auto f = std::make_unique<Form>(skin->iniPath(), host);
        EXPECT_TRUE(f->skinOk());
        f->bind(&record, slot);
        f->show();
        // Clearing after show() makes sent() count only frames caused by the test's own input.
        sim.clearTranscript();
        return f;
    }

    // Frames the unit received since the editor opened, decoded.
    std::vector<Sent> sent() const
    {
        std::vector<Sent> out;
        for (const qorsim::Frame& fr : sim.transcript()) {
            if (fr.direction != qorsim::Frame::In)
                continue;
            const QByteArray& p = fr.payload;
            Sent s;
            // A five-byte 0x50 payload carries one input word. A ten-byte 0x73 0x02 payload
            // carries a header word with block in bits 18-25 and slot in bits 8-15, then the
            // value. For example, header 0x00680200 gives block 26 and slot 2.
            if (p.size() == 5 && uint8_t(p[0]) == 0x50) {
                s.inputSet = true;
                s.word = be32(p, 1);
            } else if (p.size() == 10 && uint8_t(p[0]) == 0x73 && p[1] == 0x02) {
                const uint32_t header = be32(p, 2);
                s.block = int((header >> 18) & 0xFF);
                s.slot = int((header >> 8) & 0xFF);
                s.word = be32(p, 6);
            }
            // Unrecognized incoming frames are still pushed with their defaults, so the count
            // covers every incoming frame.
            out.push_back(s);
        }
        return out;
    }

    static void press(QWidget* w, int x, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(w, b, {}, QPoint(x, 5));
    }
    static void moveTo(QWidget* w, int x, int y = 5) { QTest::mouseMove(w, QPoint(x, y)); }
    static void release(QWidget* w, int x, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(w, b, {}, QPoint(x, 5));
    }

    QTemporaryDir portDir;
    QByteArray oldPortDir;
    qorsim::Simulator sim;
    TComm comm;
    // gate is constructed from comm, so comm must stay declared above it because members
    // initialize in declaration order.
    LinkGate gate{comm};
    EditorHost host;
    qor::PresetRecord record;
    int chainRedraws = 0;
    QStringList brokenMessages;
    std::unique_ptr<TinySkin> skin;
};

} // namespace editortest
