// Arbitrary bytes opened as a configuration file, shown and collected again:
// no crash, and every field written back lies in the range of its bit field.
#include "config/ConfigDocument.h"
#include "config/ConfigUi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace qor::config;

namespace {

// Aborting on a failed condition ends the process, so the fuzzer reports the input as a crash.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

QString scratchFile()
{
    // Built once per process; the process id keeps parallel fuzzing processes from writing the
    // same file.
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz-configfile-%1.tlq").arg(QCoreApplication::applicationPid()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFile();
    {
        QFile f(path);
        // An unwritable scratch file skips the input instead of failing it.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // The file is closed at the end of this block, so openFile reads every byte written.
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    ModelConfigUi ui;
    ConfigDocument doc;
    const bool opened = doc.openFile(path, ui);
    // Without "br" the default configuration is shown instead.
    check(opened == (size >= 2 && data[0] == 'b' && data[1] == 'r'));

    const ConfigRecord shown = doc.record;
    ConfigRecord r = shown;
    ui.collectRecord(r);

    // Collecting must keep the first two bytes, and the reserved tail checked below, exactly as
    // shown.
    check(r.at(0) == shown.at(0) && r.at(1) == shown.at(1));
    check(r.versionMajor() == 1 && r.versionMinor() == 10);
    check(r.syncFlags() <= 3);
    check(r.internalPresetAccess() == 0 || r.internalPresetAccess() == 2);
    check(r.presetOrder() <= 1);
    check(r.replaceInternalPreset() <= 1);
    check(r.smartCardRead() <= 2);
    check(r.smartCardWrite() <= 1);
    check(r.meterDefault() <= 1);
    check(r.enterButtonLocked() <= 1);
    for (int n = 0; n < 4; ++n) {
        const uint8_t t = r.outputTrigger(n);
        check(t == 0xFF || (t & 0x3F) <= 5);
        // Only the low six bits are range-checked here; only input 0 may set the top two bits.
        const uint8_t in = r.inputAction(n) & 0x3F;
        check(in <= 5 || in == 0x3F);
        if (n > 0)
            check((r.inputAction(n) >> 6) == 0);
    }
    // Each of the five levels has its own lower bound; all share the upper bound 0.
    const int mins[5] = {-20, -21, -20, -24, -24};
    for (int n = 0; n < 5; ++n)
        check(r.levelRef(n) >= mins[n] && r.levelRef(n) <= 0);
    for (int i = ConfigRecord::ReservedOffset; i < ConfigRecord::Size; ++i)
        check(r.at(i) == shown.at(i));

    // Collecting what was collected changes nothing more.
    ModelConfigUi again;
    // A fresh UI shows and collects the already collected record, which must come back unchanged.
    ConfigRecord twice = r;
    again.showRecord(twice);
    again.collectRecord(twice);
    check(twice == r);
    return 0;
}
