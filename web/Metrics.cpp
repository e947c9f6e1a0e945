#include "web/Metrics.h"

#include <functional>

namespace qor::web {

QByteArray metricLabel(const QString& value)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

Metrics::Metrics(std::vector<qor::facility::UnitAccess*> units, QObject* parent)
    : QObject(parent), units_(std::move(units))
{
    for (qor::facility::UnitAccess* unit : units_) {
        const QString name = unit->name();
        connect(unit, &qor::facility::UnitAccess::recalled, this, [this, name](const QString& source, const QString& result) {
            ++recalls_[{name, source, result}];
        });
    }
}

QByteArray Metrics::text(qint64 nowMs) const
{
    using Unit = qor::facility::UnitAccess;
    auto count = [](quint64 n) { return QByteArray::number(n); };
    struct Family {
        const char* name;
        const char* type;
        const char* help;
        std::function<QByteArray(const Unit&, const LinkCounters&)> value;
    };
    const Family families[] = {
        {"qor_link_up", "gauge", "1 while the unit answers on its line, 0 otherwise.",
         [](const Unit& u, const LinkCounters&) { return QByteArray(u.state().connected ? "1" : "0"); }},
        {"qor_last_answer_seconds", "gauge", "Seconds since the unit last answered; NaN before its first answer.",
         [nowMs](const Unit&, const LinkCounters& c) {
             return c.lastAnswerMs > 0 ? QByteArray::number(double(std::max<qint64>(0, nowMs - c.lastAnswerMs)) / 1000.0, 'f', 3)
                                       : QByteArray("NaN");
         }},
        {"qor_frames_sent_total", "counter", "Frames written to the unit.",
         [count](const Unit&, const LinkCounters& c) { return count(c.framesSent); }},
        {"qor_repeats_total", "counter", "Frames written again because the unit did not answer.",
         [count](const Unit&, const LinkCounters& c) { return count(c.repeats); }},
        {"qor_timeouts_total", "counter", "Frames that stayed unanswered.",
         [count](const Unit&, const LinkCounters& c) { return count(c.timeouts); }},
        {"qor_reconnects_total", "counter", "Connections made again after the line was lost.",
         [count](const Unit&, const LinkCounters& c) { return count(c.reconnects); }},
    };
    QByteArray out;
    for (const Family& family : families) {
        out += QByteArray("# HELP ") + family.name + ' ' + family.help + "\n# TYPE " + family.name + ' ' + family.type + '\n';
        for (const Unit* unit : units_)
            out += QByteArray(family.name) + "{unit=\"" + metricLabel(unit->name()) + "\"} " + family.value(*unit, unit->counters()) + '\n';
    }
    out += "# HELP qor_recalls_total Recalls run, by who asked and how they ended.\n# TYPE qor_recalls_total counter\n";
    for (const auto& [key, n] : recalls_) {
        const auto& [unit, source, result] = key;
        out += "qor_recalls_total{unit=\"" + metricLabel(unit) + "\",source=\"" + metricLabel(source) + "\",result=\"" +
               metricLabel(result) + "\"} " + count(n) + '\n';
    }
    return out;
}

} // namespace qor::web
