/*
 * Builds the manual record of the Tlq program once and hands out the same record on every call.
 * That covers its name, its synopsis, its description, its options, and its sections on exit
 * status, environment and files.
 */
#include "config/TlqManual.h"

namespace qor::config {

namespace {

ProgramManual build()
{
    // The record is filled by position, so each brace group must stay in the order of
    // ProgramManual's members. The option list begins with the shared port option, followed by the
    // lone N|PATH argument. The EXIT STATUS, ENVIRONMENT and FILES sections each carry name and
    // text pairs; the ENVIRONMENT section begins with the shared port-folder variable.
    ProgramManual m{
        QStringLiteral("Tlq"),
        QStringLiteral("configuration program of the QOR digital microphone processor"),
        {QStringLiteral("[-com N|PATH]"), QStringLiteral("[N|PATH]")},
        QStringLiteral(
            "Edits the unit's configuration record: sample rate and sync source, preset access,\n"
            "smart-card permissions, meter, the enter-button lock, trigger outputs and control\n"
            "inputs, level references. Keeps it in configuration files (.tlq), writes it to and\n"
            "reads it from the unit or a chip card, and updates the unit's firmware.\n"
            "\n"
            "Asks for the access password at every start (the built-in default is QORdigital);\n"
            "the password can be changed from the program. Then the unit is looked for on\n"
            "ports 1 to 4 and the USB serial adapters, unless a port is given.\n"),
        {
            portOption(),
            {QStringLiteral("N|PATH"), QStringLiteral("as the only argument: the same as -com N|PATH")},
        },
        {
            {QStringLiteral("EXIT STATUS"), {}, {{QStringLiteral("0"), QStringLiteral("ended by the user")}}},
            {QStringLiteral("ENVIRONMENT"),
             {},
             {
                 portDirVariable(),
                 {QStringLiteral("XDG_CONFIG_HOME"),
                  QStringLiteral("folder of TLQ.ini (default ~/.config)")},
                 {QStringLiteral("QOR_WIDGET_MAP"),
                  QStringLiteral("a file where the program writes where its controls are (for tests)")},
             }},
            {QStringLiteral("FILES"),
             {},
             {
                 {QStringLiteral("$XDG_CONFIG_HOME/TLQ.ini"), QStringLiteral("the access password")},
                 {QStringLiteral("tlq.cfg"),
                  QStringLiteral("the configuration the program starts with, in the working directory\n"
                                 "(optional; without it the default record)")},
                 {QStringLiteral("vadu_ruvuzo.zed"),
                  QStringLiteral("the manual in the working directory, opened by the Help menu and F1")},
                 {QStringLiteral("*.tlq"), QStringLiteral("configuration files")},
                 {QStringLiteral("/usr/share/qor/skin"),
                  QStringLiteral("where the menu entry \"QOR digital Configuration\" starts the program")},
             }},
        },
        {QStringLiteral("Qorremote(1)"), QStringLiteral("qorctl(1)"), QStringLiteral("qorsim(1)")},
    };
    // Runs on the finished record, so anything it adds comes after the options listed above.
    addInfoOptions(m, Windows::Opened);
    return m;
}

} // namespace

const ProgramManual& tlqManual()
{
    // A function-local static: build runs once, on the first call, and C++ makes that
    // initialisation thread-safe; every caller gets a reference to the same record.
    static const ProgramManual m = build();
    return m;
}

} // namespace qor::config
