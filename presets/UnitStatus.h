#pragma once
// What `status` tells about the unit: who it is, its firmware, the preset it plays, the
// card slot, and who answered (the unit itself, a panel that holds the port, the service).
#include <QString>
#include <QStringList>

#include <optional>

namespace qor {

}
class LinkGate;
namespace qor {

struct UnitStatus {
    QString identity;
    QString firmware;          // "2.16"; empty when the unit did not say
    int activePreset = -1;     // display index 0..102; -1 when the unit did not say
    QString activeName;        // empty when it could not be read
    int card = -1;             // 1 present, 0 absent, -1 unknown
    QString source;            // "unit (COM3)", "panel (COM3)", "service (COM3)"

    // One "Name: value" line each.
    QStringList lines() const;
    // The same on one line, fields separated by " | ".
    QString oneLine() const;
    // oneLine() read back into lines(); the line as it is when it has another form.
    static QStringList linesOf(const QString& oneLine);
    // oneLine() read back into its fields (a preset name may hold the separator); nothing
    // when the line has another form.
    static std::optional<UnitStatus> parse(const QString& oneLine);
};

// Asks the unit on an open line whose identification is `identity`.
UnitStatus readUnitStatus(LinkGate& gate, const QString& identity);

// The pieces of it, each a short exchange: the preset the unit plays (display index; -1
// when it did not say), its firmware and its card slot (1 a card, 0 none, -1 no answer).
int readActivePreset(LinkGate& gate);
QString readFirmware(LinkGate& gate);  // "2.16"; empty when the unit did not say
int readCardPresent(LinkGate& gate);

} // namespace qor
