#include "modules/UnitDiff.h"

#include "modules/PresetText.h"

#include <algorithm>
#include <cstring>

namespace qor::modules {

namespace {

QString hex32(uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }

QString dateText(uint32_t v)
{
    return QStringLiteral("%1-%2-%3")
        .arg(v >> 16, 4, 10, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 10, QLatin1Char('0'));
}

// The longest common subsequence of two chains; the slots of a that are not in it are
// the modules that moved. Only for chains that hold the same distinct kinds.
std::vector<bool> keptSlots(const uint8_t* a, const uint8_t* b, int n)
{
    std::vector<std::vector<int>> len(size_t(n + 1), std::vector<int>(size_t(n + 1), 0));
    for (int i = n - 1; i >= 0; --i)
        for (int j = n - 1; j >= 0; --j)
            len[size_t(i)][size_t(j)] = a[i] == b[j] ? len[size_t(i + 1)][size_t(j + 1)] + 1
                                                     : std::max(len[size_t(i + 1)][size_t(j)], len[size_t(i)][size_t(j + 1)]);
    std::vector<bool> kept(size_t(n), false);
    for (int i = 0, j = 0; i < n && j < n;) {
        if (a[i] == b[j]) {
            kept[size_t(i)] = true;
            ++i, ++j;
        } else if (len[size_t(i + 1)][size_t(j)] >= len[size_t(i)][size_t(j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return kept;
}

QStringList chainDifferences(const PresetRecord& ra, const PresetRecord& rb)
{
    constexpr int n = PresetRecord::ChainSlots;
    uint8_t a[n], b[n];
    for (int j = 0; j < n; ++j) a[j] = ra.chain(j), b[j] = rb.chain(j);
    if (std::memcmp(a, b, n) == 0) return {};
    uint8_t sa[n], sb[n];
    std::memcpy(sa, a, n);
    std::memcpy(sb, b, n);
    std::sort(sa, sa + n);
    std::sort(sb, sb + n);
    const bool distinct = std::adjacent_find(sa, sa + n) == sa + n;
    if (!distinct || std::memcmp(sa, sb, n) != 0) {
        QStringList ta, tb;
        for (int j = 0; j < n; ++j) ta << chainEntryText(a[j]), tb << chainEntryText(b[j]);
        return {QStringLiteral("chain: %1 -> %2").arg(ta.join(QLatin1Char(' ')), tb.join(QLatin1Char(' ')))};
    }
    QStringList out;
    const std::vector<bool> kept = keptSlots(a, b, n);
    for (int i = 0; i < n; ++i) {
        if (kept[size_t(i)]) continue;
        const int to = int(std::find(b, b + n, a[i]) - b);
        // Slots are counted from 1, the input's slot.
        out << QStringLiteral("chain: %1 moved from slot %2 to slot %3").arg(chainEntryText(a[i])).arg(i + 1).arg(to + 1);
    }
    return out;
}

QString knobChange(const Module& m, const Knob& k, uint32_t wa, uint32_t wb)
{
    const QString key = QString::fromLatin1(m.key());
    if (k.type == KnobType::Switch) {
        const QString what = std::string(k.key) == "on" ? key : key + QLatin1Char(' ') + QLatin1String(k.key);
        return QStringLiteral("%1 %2 -> %3").arg(what, QString::fromStdString(k.text(wa)), QString::fromStdString(k.text(wb)));
    }
    QString ta = QString::fromStdString(k.text(wa)), tb = QString::fromStdString(k.text(wb));
    if (ta == tb) {  // the same display (dashes, or foreign values): the stored numbers tell
        ta += QStringLiteral(" (raw %1)").arg(k.value(wa));
        tb += QStringLiteral(" (raw %1)").arg(k.value(wb));
    }
    return QStringLiteral("%1 %2 %3 -> %4").arg(key, QLatin1String(k.key), ta.trimmed(), tb.trimmed());
}

QString bytesChange(const char* what, const uint8_t* a, const uint8_t* b, int n)
{
    if (std::memcmp(a, b, size_t(n)) == 0) return {};
    auto hex = [n](const uint8_t* p) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); };
    return QStringLiteral("%1 %2 -> %3").arg(QLatin1String(what), QLatin1String(hex(a)), QLatin1String(hex(b)));
}

} // namespace

QStringList recordUnitDifferences(const PresetRecord& a, const PresetRecord& b)
{
    QStringList out;
    if (a == b) return out;
    if (a.name() != b.name()) out << QStringLiteral("name %1 -> %2").arg(quotedName(a.name()), quotedName(b.name()));
    else if (std::memcmp(a.bytes.data() + 1, b.bytes.data() + 1, PresetRecord::NameBytes) != 0)
        out << bytesChange("name bytes", a.bytes.data() + 1, b.bytes.data() + 1, PresetRecord::NameBytes);
    if (a.sortIndex() != b.sortIndex()) out << QStringLiteral("sort index %1 -> %2").arg(a.sortIndex()).arg(b.sortIndex());
    out << chainDifferences(a, b);
    const QString reserved = bytesChange("reserved bytes", a.bytes.data() + 0x22, b.bytes.data() + 0x22, 6);
    if (!reserved.isEmpty()) out << reserved;
    for (const Module& m : allModules()) {
        const uint32_t wa = moduleWordOf(a, m), wb = moduleWordOf(b, m);
        if (wa == wb) continue;
        for (const Knob& k : m.knobs)
            if (k.value(wa) != k.value(wb)) out << knobChange(m, k, wa, wb);
        const uint32_t other = ~m.ownedBits();
        if ((wa & other) != (wb & other))
            out << QStringLiteral("%1 other bits %2 -> %3").arg(QLatin1String(m.key()), hex32(wa & other), hex32(wb & other));
    }
    for (int i = 0; i < PresetRecord::ModuleWords; ++i) {
        bool used = false;
        for (const Module& m : allModules()) used = used || m.word() == i;
        if (!used && a.moduleWord(i) != b.moduleWord(i))
            out << QStringLiteral("unused word %1 %2 -> %3").arg(i).arg(hex32(a.moduleWord(i)), hex32(b.moduleWord(i)));
    }
    // A checksum follows the content; it says something only when nothing else differs.
    if (out.isEmpty() && (a.crc() != b.crc() || a.crcInverse() != b.crcInverse()))
        out << QStringLiteral("checksum %1 -> %2").arg(a.crc(), 4, 16, QLatin1Char('0')).arg(b.crc(), 4, 16, QLatin1Char('0'));
    return out;
}

QStringList unitDifferences(const QByteArray& a, const QByteArray& b, PresetFileKind kind)
{
    QStringList out;
    const auto* pa = reinterpret_cast<const uint8_t*>(a.constData());
    const auto* pb = reinterpret_cast<const uint8_t*>(b.constData());
    if (kind != PresetFileKind::SinglePreset) {
        AreaHeader ha, hb;
        std::memcpy(ha.bytes.data(), pa, AreaHeader::Size);
        std::memcpy(hb.bytes.data(), pb, AreaHeader::Size);
        if (ha.headerValue() != hb.headerValue())
            out << QStringLiteral("header: value %1 -> %2").arg(ha.headerValue()).arg(hb.headerValue());
        if (ha.date() != hb.date()) out << QStringLiteral("header: date %1 -> %2").arg(dateText(ha.date()), dateText(hb.date()));
    }
    if (kind == PresetFileKind::CardPresets) {
        auto holder = [](const uint8_t* p) {
            const uint8_t* h = p + AreaHeader::Size;
            return std::string(reinterpret_cast<const char*>(h), size_t(std::find(h, h + HolderNameBytes, 0) - h));
        };
        if (holder(pa) != holder(pb))
            out << QStringLiteral("holder %1 -> %2").arg(quotedName(holder(pa)), quotedName(holder(pb)));
        else if (std::memcmp(pa + AreaHeader::Size, pb + AreaHeader::Size, HolderNameBytes) != 0)
            out << QStringLiteral("holder: bytes after the name differ");
    }
    for (const PresetSlot& s : presetSlots(kind)) {
        const PresetRecord ra = recordAt(a, s.offset), rb = recordAt(b, s.offset);
        // The name stays in the label only while it is the same on both sides.
        const QString label = ra.name() == rb.name() ? presetLabel(s, ra) : (s.number.isEmpty() ? QStringLiteral("preset") : s.number);
        for (const QString& line : recordUnitDifferences(ra, rb)) out << label + QStringLiteral(": ") + line;
        if (kind == PresetFileKind::CardPresets &&
            std::memcmp(pa + s.offset + PresetRecord::Size, pb + s.offset + PresetRecord::Size, PresetRecord::Size) != 0)
            out << label + QStringLiteral(": unused half of the card slot differs");
    }
    if (out.isEmpty() && a != b) out << QStringLiteral("header: area checksum differs");
    return out;
}

} // namespace qor::modules
