#pragma once
// What a panel tells the programs that watch it over its control socket (WATCH): the unit's
// state as the panel sees it, a counter for each change of its preset list and of the chain
// that plays (the watcher fetches PRESETS or CHAIN when one moves), and the line's counters.
//
//   EVENT {"connected":true,"where":"COM3","identity":"QOR digital","firmware":"2.16",
//          "preset":11,"name":"News","card":1,"lastAnswerMs":1765700000000,"busy":"",
//          "busyPercent":-1,"presets":4,"chain":9,
//          "counters":{"framesSent":120,"repeats":0,"timeouts":0,"reconnects":0}}
#include "facility/UnitAccess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>

#include <optional>
#include <vector>

namespace qor::facility {

struct WatchedUnit {
    UnitState state;             // unit and holder are the watcher's to fill
    quint64 presetsVersion = 0;
    quint64 chainVersion = 0;
    LinkCounters counters;
    bool operator==(const WatchedUnit& o) const
    {
        return state == o.state && presetsVersion == o.presetsVersion && chainVersion == o.chainVersion
            && counters.framesSent == o.counters.framesSent && counters.repeats == o.counters.repeats
            && counters.timeouts == o.counters.timeouts && counters.reconnects == o.counters.reconnects
            && counters.lastAnswerMs == o.counters.lastAnswerMs;
    }
};

// "EVENT <json>\n".
QByteArray watchEventLine(const WatchedUnit& unit);
// An event line (without its "\n") read back; nothing when it is no event or not sound.
std::optional<WatchedUnit> parseWatchEvent(QByteArrayView line);

// presetsJson() read back: 103 entries in order, or nothing when the array is not that.
std::optional<std::vector<PresetEntry>> presetsFromJson(const QJsonArray& array);

} // namespace qor::facility
