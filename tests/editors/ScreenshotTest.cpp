// Screenshots of editors on the default skin for the documentation. Skipped
// unless QOR_SCREENSHOT_DIR names the folder to write into; needs the default
// skin drawn by the build (QOR_BINARY_DIR/skin).
#include "presets/PresetRecord.h"
#include "remote/editors/Comp.h"
#include "remote/editors/Eq.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace qor::editors;

TEST(EditorScreenshots, CompressorAndEqualiser)
{
    const QString out = qEnvironmentVariable("QOR_SCREENSHOT_DIR");
    const QString skin = qEnvironmentVariable("QOR_BINARY_DIR") + "/skin/qor.ini";
    if (out.isEmpty() || !QFileInfo::exists(skin))
        GTEST_SKIP() << "set QOR_SCREENSHOT_DIR and build the default skin";
    QDir().mkpath(out);

    EditorHost host;
    ASSERT_TRUE(loadKnobStrip(skin, host));
    qor::PresetRecord record;
    qor::ResetPreset(record);
    // Compressor on: 4.0 : 1 above -20 dB, 6 dB make-up gain, medium attack and release.
    record.setModuleWord(7, 0x10000000u | (6u << 22) | (3u << 19) | (4u << 16) | (40u << 8) | uint8_t(-20));
    // Equaliser band 2: bell at 2500 Hz, +4 dB, bandwidth 1.4 (code 7).
    record.setModuleWord(2, 0x10000000u | (7u << 21) | ((4u & 0x3F) << 15) | 2500u);

    TCompForm comp(skin, host);
    ASSERT_TRUE(comp.skinOk());
    comp.bind(&record, 3);
    comp.show();
    EXPECT_TRUE(comp.grab().save(out + "/editor-compressor.png"));

    TEQForm eq(skin, host);
    ASSERT_TRUE(eq.skinOk());
    eq.setBand(12);
    eq.bind(&record, 5);
    eq.show();
    EXPECT_TRUE(eq.grab().save(out + "/editor-equaliser.png"));
}
