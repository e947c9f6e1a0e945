#pragma once
// What the port search saw on each port, as the one cause a user can act on when no unit
// was found: a port that does not exist, one the user may not open, one another program
// holds, one that opens but stays silent, one where something answers but refuses, one
// that went away during the identification.
#include <QString>

#include <vector>

enum class SearchCause {
    NoSuchPort,  // no such device (or a device server that cannot be reached)
    OpenFailed,  // the device exists but would not open or take the line settings
    Permission,  // the user may not open it
    InUse,       // another program holds it
    Silent,      // opened, nothing answered the identification
    Refused,     // something answered, but refused it or answered garbled
    NotAUnit,    // a device answered that is no QOR digital
    Lost,        // the device went away during the identification
};

struct SearchFinding {
    SearchCause cause = SearchCause::Silent;
    QString port;    // as users name it: "COM3", "/dev/ttyUSB0"
    QString device;  // the path opened
    QString detail;  // the system's error text, or what answered
};

// The stable word scripts see ("silent", "inUse", ...).
QString causeKey(SearchCause cause);

// The finding that tells most about where the unit is: refusing, lost, held, forbidden,
// silent, answered by another device, failed, missing, in that order; the first port among
// equals. Empty `findings`: a silent finding without a port.
SearchFinding mainFinding(const std::vector<SearchFinding>& findings);

// One line that says what was wrong and what to do, naming the holder of a port in use
// when its lock tells.
QString findingText(const SearchFinding& finding);
