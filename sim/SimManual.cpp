/*
 * Describes the qorsim command for its --help output and its manual page as a single
 * qor::ProgramManual. build fills the whole description in one aggregate initializer and then
 * hands it to qor::addInfoOptions. manual keeps the result in a function-local static, so the text
 * is assembled once, on the first call, and every later caller gets a reference to that same
 * object. Nothing here reads the command line: option spellings, defaults and figures are plain
 * text and stay correct only while they are kept in step with the code that parses options and
 * runs the simulator.
 */
#include "sim/SimManual.h"

namespace qorsim {

namespace {

// Reads no state, so the result depends only on the strings below.
qor::ProgramManual build()
{
    // The fields come in this order: program name, one-line summary, usage line, description, the
    // option entries as name/text pairs, titled sections that each carry an optional lead text and
    // their own entries, and the related pages. Empty braces leave a section's text or entries
    // out. The figures in MEMORY IMAGE are written by hand. 0x05FFFF is the last address of
    // UnitMemorySize (0x60000 = 393216 bytes), and 8192 is CardMemorySize (0x2000). The 1920
    // bytes/s follows from 19200 baud at ten bit times a byte, as ByteNs counts it.
    qor::ProgramManual m{
        QStringLiteral("qorsim"),
        QStringLiteral("a simulated QOR digital on a pseudo-terminal"),
        {QStringLiteral("[OPTIONS]")},
        QStringLiteral(
            "Serves the QOR digital unit's side of the serial line on a pseudo-terminal,\n"
            "linked as $QOR_PORT_DIR/COM<n>, until interrupted (Ctrl-C or SIGTERM). It prints\n"
            "\"LINK -> PTY\" once the line is up (and \"tcp://ADDRESS:PORT -> LINK\" with --listen).\n"
            "Qorremote, Tlq and qorctl find it as port n when QOR_PORT_DIR names the same folder.\n"),
        {
            {QStringLiteral("--port N"), QStringLiteral("port number n of the link COM<n> (default 3)")},
            {QStringLiteral("--port-dir DIR"), QStringLiteral("folder of the link (default $QOR_PORT_DIR, else /tmp/qor-ports)")},
            {QStringLiteral("--pace"), QStringLiteral("send and consume bytes at 19200 baud (1920 bytes/s)")},
            {QStringLiteral("--transcript FILE"), QStringLiteral("write every frame in and out, decoded, one line each")},
            {QStringLiteral("--blank"), QStringLiteral("start with empty memory instead of the factory presets")},
            {QStringLiteral("--load FILE"), QStringLiteral("start from this memory image")},
            {QStringLiteral("--save FILE"), QStringLiteral("save the memory image on exit")},
            {QStringLiteral("--firmware X.YY"),
             QStringLiteral("firmware version reported, hex digits (default 2.16); the older spelling\n"
                            "--version X.YY still works")},
            {QStringLiteral("--permissions A,B"), QStringLiteral("permission bytes reported (default 1,0)")},
            {QStringLiteral("--active-preset AREA,N"), QStringLiteral("active preset reported until another is played (default 0,1)")},
            {QStringLiteral("--identity TEXT"), QStringLiteral("identification text (default \"QOR digital\")")},
            {QStringLiteral("--no-card"), QStringLiteral("no smart card in the slot")},
            {QStringLiteral("--listen ADDRESS:PORT"),
             QStringLiteral("also serve the line over TCP, as a serial device server in raw\n"
                            "mode does (one client at a time; loopback addresses only)")},
        },
        {
            {QStringLiteral("FAULTS"),
             QStringLiteral("What a real line does wrong, on demand:\n"),
             {
                 {QStringLiteral("--silent"), QStringLiteral("answer nothing")},
                 {QStringLiteral("--refuse"), QStringLiteral("refuse every frame (0x05)")},
                 {QStringLiteral("--bad-checksum"), QStringLiteral("data answers carry a wrong checksum")},
                 {QStringLiteral("--noise"), QStringLiteral("stray bytes before every answer")},
                 {QStringLiteral("--silent-after N"), QStringLiteral("answer N frames, then nothing")},
                 {QStringLiteral("--hang-up-after N"),
                  QStringLiteral("answer N frames, then close the line (hang-up, as when unplugged)")},
                 {QStringLiteral("--replug-after MS"),
                  QStringLiteral("after the hang-up, a new line behind the same link MS ms later")},
                 {QStringLiteral("--answer-delay CODE=MS"),
                  QStringLiteral("answer command CODE (e.g. 0x36) MS ms late; may be repeated")},
                 {QStringLiteral("--delays-off"),
                  QStringLiteral("start with the answer delays paused; SIGUSR1 switches them\n"
                                 "on and off while running")},
                 {QStringLiteral("--busy-polls N"),
                  QStringLiteral("leave N memory reads unanswered after each block preparation")},
                 {QStringLiteral("--refuse-while-busy"),
                  QStringLiteral("refuse those reads (0x05) at once instead of leaving them unanswered")},
                 {QStringLiteral("--keep-on-prepare"),
                  QStringLiteral("a block preparation keeps the block's bytes (by default it erases\n"
                                 "the 16 KiB block to 0xFF, as flash does)")},
                 {QStringLiteral("--fixed-active-preset"),
                  QStringLiteral("the active preset reported stays put whatever is played")},
             }},
            {QStringLiteral("SIGNALS"),
             QStringLiteral("SIGUSR1 switches the answer delays on and off; SIGUSR2 pulls the cable now\n"
                            "(plugged in again after --replug-after MS, if given). SIGINT, SIGTERM and\n"
                            "SIGHUP end the program (after --save FILE is written).\n"),
             {}},
            {QStringLiteral("MEMORY IMAGE"),
             QStringLiteral("Unit memory 0x000000-0x05FFFF (393216 bytes), then the smart card\n"
                            "(8192 bytes); a file of the unit memory alone is also accepted.\n"
                            "Without --blank the unit starts as from the factory: 100 default presets, the default\n"
                            "configuration, a card with three default presets and no holder name; --load goes over that.\n"),
             {}},
            {QStringLiteral("EXIT STATUS"),
             {},
             {
                 {QStringLiteral("0"), QStringLiteral("stopped by a signal, the image saved if asked for")},
                 {QStringLiteral("1"),
                  QStringLiteral("the line, the transcript, --load, --save or --listen failed (a message says which)")},
                 {QStringLiteral("2"), QStringLiteral("a wrong command line")},
             }},
            {QStringLiteral("ENVIRONMENT"),
             {},
             {{QStringLiteral("QOR_PORT_DIR"), QStringLiteral("folder of the link COM<n> when --port-dir is not given")}}},
        },
        {QStringLiteral("qorctl(1)"), QStringLiteral("Qorremote(1)"), QStringLiteral("Tlq(1)")},
    };
    // Runs after the aggregate is complete and before the value is cached, so whatever it adds
    // appears in every manual() result.
    qor::addInfoOptions(m, qor::Windows::None);
    return m;
}

} // namespace

const qor::ProgramManual& manual()
{
    // The language initialises this local static exactly once, even if several threads call
    // manual() at the same time, and the returned reference stays valid for the rest of the
    // program.
    static const qor::ProgramManual m = build();
    return m;
}

} // namespace qorsim
