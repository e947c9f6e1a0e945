/*
 * Builds the data of the program's manual page: its name, its purpose, the two synopsis forms, a
 * description of how the panel is started and finds the unit, its options, the exit-status,
 * environment and files sections, and the related pages. remoteManual keeps the result in a
 * function-local static, so build runs only on the first call and every caller shares the same
 * object.
 */
#include "remote/RemoteManual.h"

namespace qor {

namespace {

ProgramManual build()
{
    // The port option and the port folder variable come from portOption() and portDirVariable(),
    // not from text written here. The lone N|PATH entry documents that a bare argument means the
    // same as -com.
    ProgramManual m{
        QStringLiteral("Qorremote"),
        QStringLiteral("remote panel of the QOR digital microphone processor"),
        {QStringLiteral("[-com N|PATH]"), QStringLiteral("[N|PATH]")},
        QStringLiteral(
            "Shows the unit as its front panel, drawn from a skin: the modules of the current\n"
            "preset's chain, the 100 internal presets and the three smart-card presets. A click\n"
            "on a row plays that preset; a click on a module opens its editor, whose knobs the\n"
            "unit follows at once. Presets load from and save to the unit, files and the card.\n"
            "\n"
            "The skin (qor.ini and the bitmaps it names) is read from the working directory:\n"
            "the menu entry \"QOR digital Remote\" starts the panel in /usr/share/qor/skin;\n"
            "from a shell, cd /usr/share/qor/skin && Qorremote.\n"
            "\n"
            "Without a port the unit is looked for on ports 1 to 4, then on the USB serial\n"
            "adapters. While the unit is away the panel reads \"NOT CONNECTED\" and keeps looking.\n"),
        {
            portOption(),
            {QStringLiteral("N|PATH"), QStringLiteral("as the only argument: the same as -com N|PATH")},
        },
        {
            {QStringLiteral("EXIT STATUS"),
             {},
             {
                 {QStringLiteral("0"), QStringLiteral("ended by the user")},
                 {QStringLiteral("1"), QStringLiteral("the skin is broken or missing (a message names the file)")},
             }},
            {QStringLiteral("ENVIRONMENT"),
             {},
             {
                 portDirVariable(),
                 {QStringLiteral("QOR_WIDGET_MAP"),
                  QStringLiteral("a file where the program writes where its controls are (for tests)")},
             }},
            {QStringLiteral("FILES"),
             {},
             {
                 {QStringLiteral("qor.ini"),
                  QStringLiteral("the skin in the working directory: where each control lies, the bitmaps,\n"
                                 "fonts, and the \"don't show this message again\" ticks")},
                 {QStringLiteral("VADu_ruvuzo.zed"),
                  QStringLiteral("the manual in the working directory, opened by the help button and F1")},
                 {QStringLiteral("*.qor, *.qsm, *.qsp"),
                  QStringLiteral("preset files: the 100 presets, the smart card, one preset")},
                 {QStringLiteral("/usr/share/qor/skin"), QStringLiteral("the installed skin")},
             }},
        },
        {QStringLiteral("Tlq(1)"), QStringLiteral("qorctl(1)"), QStringLiteral("qorsim(1)")},
    };
    // The info options are added once the initialiser has filled in the rest. Windows::Opened is
    // passed because this program opens windows.
    addInfoOptions(m, Windows::Opened);
    return m;
}

} // namespace

const ProgramManual& remoteManual()
{
    // Initialising a function-local static happens exactly once, even when the first calls come
    // from several threads.
    static const ProgramManual m = build();
    return m;
}

} // namespace qor
