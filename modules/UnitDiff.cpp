/*
 * Turns two preset images of one kind into lines of differences in the editors' units. It compares
 * the area header and card holder first, then each preset slot: name, sort index, chain, reserved
 * bytes, each module's knobs and stray bits, unused words, and finally checksums. For chains,
 * chainDifferences lists both whole chains unless they hold the same distinct modules. When they
 * do, chainMoves reports a reversal, swaps, and moves picked by keptModules, a weighted longest
 * common order. Checksum lines appear only when nothing else was reported.
 */
#include "modules/UnitDiff.h"
#include "modules/WordText.h"

#include "modules/PresetText.h"

#include <algorithm>
#include <iterator>
#include <cstring>

namespace qor::modules {

namespace {

// Of the modules in a (at slots slotA) and in b (at slots slotB), the most that keep
// their order, and among such choices the most that keep their slot: the rest moved.
// A module shifted only because others moved out of its way is not reported.
std::vector<bool> keptModules(const std::vector<uint8_t>& a, const std::vector<int>& slotA, const std::vector<uint8_t>& b,
                              const std::vector<int>& slotB)
{
    // n is taken from a alone: b must hold the same modules, as chainMoves builds it.
    const size_t n = a.size();
    // score[i][j] is the best weight for a[i..] against b[j..]; the extra zero row and column end
    // the recursion.
    std::vector<std::vector<int>> score(n + 1, std::vector<int>(n + 1, 0));
    // Each kept pair is worth 100, plus 1 when it keeps its slot, so while fewer than 100 modules
    // take part a longer common order always wins and slots only break ties.
    auto pair = [&](size_t i, size_t j) { return 100 + (slotA[i] == slotB[j] ? 1 : 0); };
    for (size_t i = n; i-- > 0;)
        for (size_t j = n; j-- > 0;)
            score[i][j] = std::max({score[i + 1][j], score[i][j + 1], a[i] == b[j] ? score[i + 1][j + 1] + pair(i, j) : 0});
    std::vector<bool> kept(n, false);
    // Walks the table from the start, taking a pair whenever its score accounts for the cell, else
    // skipping on the side whose skip keeps the score. Example: a = X Y Z, b = Y Z X keeps Y and Z
    // (score 200), and only X is reported as moved.
    for (size_t i = 0, j = 0; i < n && j < n;) {
        if (a[i] == b[j] && score[i][j] == score[i + 1][j + 1] + pair(i, j)) {
            kept[i] = true;
            ++i, ++j;
        } else if (score[i][j] == score[i + 1][j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return kept;
}

// The chain entries from `from` to `to` inclusive, joined by spaces.
QString names(const uint8_t* c, int from, int to)
{
    QStringList out;
    for (int j = from; j <= to; ++j) out << chainEntryText(c[j]);
    return out.join(QLatin1Char(' '));
}

// Chain moves told from where each module stands before and after: one range turned
// round, modules that changed places, and modules taken out and put in elsewhere.
QStringList chainMoves(const uint8_t* a, const uint8_t* b, int n)
{
    // The caller passes only chains that differ, so both scans stop inside the array; first..last
    // spans every changed slot.
    int first = 0, last = n - 1;
    while (a[first] == b[first]) ++first;
    while (a[last] == b[last]) --last;
    // Slots are counted from 1, the input's slot.
    if (last - first >= 3 && std::equal(a + first, a + last + 1, std::reverse_iterator<const uint8_t*>(b + last + 1)))
        return {QStringLiteral("chain: slots %1 to %2 reversed: %3 -> %4")
                    .arg(first + 1)
                    .arg(last + 1)
                    .arg(names(a, first, last), names(b, first, last))};
    // to[i] is where a's module in slot i stands in b; the caller made sure b holds each of a's
    // modules exactly once, so the search always finds it.
    std::vector<int> to(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) to[size_t(i)] = int(std::find(b, b + n, a[i]) - b);
    QStringList out;
    std::vector<uint8_t> restA, restB;
    std::vector<int> slotA, slotB;
    for (int i = 0; i < n; ++i) {
        const int j = to[size_t(i)];
        // Two modules that took each other's slots form a swap, reported once from the lower slot;
        // both are kept out of the order search so they are not also reported as moves.
        if (j != i && to[size_t(j)] == i) {
            if (i < j)
                out << QStringLiteral("chain: %1 (slot %2) and %3 (slot %4) swapped")
                           .arg(chainEntryText(a[i]))
                           .arg(i + 1)
                           .arg(chainEntryText(a[j]))
                           .arg(j + 1);
            continue;
        }
        restA.push_back(a[i]);
        slotA.push_back(i);
    }
    // restB lists the same remaining modules in b's order, with their slots in b.
    for (int j = 0; j < n; ++j)
        if (std::find(restA.begin(), restA.end(), b[j]) != restA.end()) {
            restB.push_back(b[j]);
            slotB.push_back(j);
        }
    const std::vector<bool> kept = keptModules(restA, slotA, restB, slotB);
    // Each module outside the kept order is reported with its slot before and the slot to[] gives
    // after.
    for (size_t i = 0; i < restA.size(); ++i)
        if (!kept[i])
            out << QStringLiteral("chain: %1 moved from slot %2 to slot %3")
                       .arg(chainEntryText(restA[i]))
                       .arg(slotA[i] + 1)
                       .arg(to[size_t(slotA[i])] + 1);
    return out;
}

QStringList chainDifferences(const PresetRecord& ra, const PresetRecord& rb)
{
    // The chain is copied into plain arrays so it can be compared byte-wise and sorted.
    constexpr int n = PresetRecord::ChainSlots;
    uint8_t a[n], b[n];
    for (int j = 0; j < n; ++j) a[j] = ra.chain(j), b[j] = rb.chain(j);
    if (std::memcmp(a, b, n) == 0) return {};
    uint8_t sa[n], sb[n];
    std::memcpy(sa, a, n);
    std::memcpy(sb, b, n);
    std::sort(sa, sa + n);
    std::sort(sb, sb + n);
    // Sorted copies show whether a repeats no entry and b holds the same set; only then can moves
    // be told, otherwise both whole chains are printed.
    const bool distinct = std::adjacent_find(sa, sa + n) == sa + n;
    if (!distinct || std::memcmp(sa, sb, n) != 0) {
        QStringList ta, tb;
        for (int j = 0; j < n; ++j) ta << chainEntryText(a[j]), tb << chainEntryText(b[j]);
        return {QStringLiteral("chain: %1 -> %2").arg(ta.join(QLatin1Char(' ')), tb.join(QLatin1Char(' ')))};
    }
    return chainMoves(a, b, n);
}

QString knobChange(const Module& m, const Knob& k, uint32_t wa, uint32_t wb)
{
    const QString key = QString::fromLatin1(m.key());
    if (k.type == KnobType::Switch) {
        // A switch keyed "on" is named by its module alone; other switches add their own key.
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
    // Each side's n bytes as lower-case hex.
    auto hex = [n](const uint8_t* p) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); };
    return QStringLiteral("%1 %2 -> %3").arg(QLatin1String(what), QLatin1String(hex(a)), QLatin1String(hex(b)));
}

} // namespace

QStringList recordUnitDifferences(const PresetRecord& a, const PresetRecord& b)
{
    QStringList out;
    if (a == b) return out;
    // When the names read alike but the name field's bytes differ, the field is shown in hex
    // instead.
    if (a.name() != b.name()) out << QStringLiteral("name %1 -> %2").arg(quotedName(a.name()), quotedName(b.name()));
    else if (std::memcmp(a.bytes.data() + 1, b.bytes.data() + 1, PresetRecord::NameBytes) != 0)
        out << bytesChange("name bytes", a.bytes.data() + 1, b.bytes.data() + 1, PresetRecord::NameBytes);
    if (a.sortIndex() != b.sortIndex()) out << QStringLiteral("sort index %1 -> %2").arg(a.sortIndex()).arg(b.sortIndex());
    out << chainDifferences(a, b);
    // bytesChange gives an empty string when the bytes match, so only a real difference is added.
    const QString reserved = bytesChange("reserved bytes", a.bytes.data() + 0x22, b.bytes.data() + 0x22, 6);
    if (!reserved.isEmpty()) out << reserved;
    // Only modules whose word differs are examined: each knob whose value differs gives a line,
    // and bits no knob of the module owns are shown together as other bits.
    for (const Module& m : allModules()) {
        const uint32_t wa = moduleWordOf(a, m), wb = moduleWordOf(b, m);
        if (wa == wb) continue;
        for (const Knob& k : m.knobs)
            if (k.value(wa) != k.value(wb)) out << knobChange(m, k, wa, wb);
        const uint32_t other = ~m.ownedBits();
        if ((wa & other) != (wb & other))
            out << QStringLiteral("%1 other bits %2 -> %3").arg(QLatin1String(m.key()), hex32(wa & other), hex32(wb & other));
    }
    // Words that no module reads are compared raw.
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
    // Single presets have no area header; the other kinds start with one, whose value and packed
    // date are compared.
    if (kind != PresetFileKind::SinglePreset) {
        AreaHeader ha, hb;
        std::memcpy(ha.bytes.data(), pa, AreaHeader::Size);
        std::memcpy(hb.bytes.data(), pb, AreaHeader::Size);
        if (ha.headerValue() != hb.headerValue())
            out << QStringLiteral("header: value %1 -> %2").arg(ha.headerValue()).arg(hb.headerValue());
        if (ha.date() != hb.date()) out << QStringLiteral("header: date %1 -> %2").arg(dateText(ha.date()), dateText(hb.date()));
    }
    if (kind == PresetFileKind::CardPresets) {
        // The holder name runs up to its first zero within HolderNameBytes; a difference in the
        // bytes after it is reported only when the names match.
        auto holder = [](const uint8_t* p) {
            const uint8_t* h = p + AreaHeader::Size;
            return std::string(reinterpret_cast<const char*>(h), size_t(std::find(h, h + HolderNameBytes, 0) - h));
        };
        if (holder(pa) != holder(pb))
            out << QStringLiteral("holder %1 -> %2").arg(quotedName(holder(pa)), quotedName(holder(pb)));
        else if (std::memcmp(pa + AreaHeader::Size, pb + AreaHeader::Size, HolderNameBytes) != 0)
            out << QStringLiteral("holder: bytes after the name differ");
    }
    // Every preset slot of the kind is compared, and each of its lines carries the slot's label.
    for (const PresetSlot& s : presetSlots(kind)) {
        const PresetRecord ra = recordAt(a, s.offset), rb = recordAt(b, s.offset);
        // The name stays in the label only while it is the same on both sides.
        const QString label = ra.name() == rb.name() ? presetLabel(s, ra) : (s.number.isEmpty() ? QStringLiteral("preset") : s.number);
        for (const QString& line : recordUnitDifferences(ra, rb)) out << label + QStringLiteral(": ") + line;
        // On a card each record is followed by a second half of the same size, which is compared
        // only as bytes.
        if (kind == PresetFileKind::CardPresets &&
            std::memcmp(pa + s.offset + PresetRecord::Size, pb + s.offset + PresetRecord::Size, PresetRecord::Size) != 0)
            out << label + QStringLiteral(": unused half of the card slot differs");
    }
    // Any difference still unexplained once no line was written is put down to the area checksum.
    if (out.isEmpty() && a != b) out << QStringLiteral("header: area checksum differs");
    return out;
}

} // namespace qor::modules
