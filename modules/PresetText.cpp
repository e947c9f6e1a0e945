/*
 * Renders a preset record as text lines. presetText gives the label, the chain by module name,
 * then one moduleLine per module, first in chain order, then those the chain omits. moduleLine
 * joins knobLine texts, and moduleWordOf picks the input word for the input module.
 */
#include "modules/PresetText.h"

#include <algorithm>

namespace qor::modules {

uint32_t moduleWordOf(const PresetRecord& r, const Module& m)
{
    return m.word() == editors::InputWordIndex ? r.inputWord() : r.moduleWord(m.word());
}

QString chainEntryText(uint8_t id)
{
    const Module* m = moduleOfKind(id);
    return m ? QString::fromLatin1(m->key()) : QString::number(id);
}

QString knobLine(const Knob& k, uint32_t word)
{
    const QString text = QString::fromStdString(k.text(word));
    // A switch keyed "on" shows only "on" or "off", which moduleLine attaches to the module's
    // name, as in "phase off".
    if (k.type == KnobType::Switch && std::string(k.key) == "on") return text;
    return QString::fromLatin1(k.key) + QLatin1Char(' ') + text;
}

QString moduleLine(const Module& m, uint32_t word)
{
    QString line = QString::fromLatin1(m.key());
    QStringList knobs;
    for (const Knob& k : m.knobs) {
        if (k.type == KnobType::Switch && std::string(k.key) == "on")
            line += QLatin1Char(' ') + knobLine(k, word);
        else
            knobs << knobLine(k, word);
    }
    return knobs.isEmpty() ? line : line + QStringLiteral(": ") + knobs.join(QStringLiteral(" | "));
}

QStringList presetText(const PresetSlot& slot, const PresetRecord& r)
{
    QStringList out{presetLabel(slot, r)};
    QStringList chain;
    std::vector<const Module*> order;
    for (int j = 0; j < PresetRecord::ChainSlots; ++j) {
        chain << chainEntryText(r.chain(j));
        const Module* m = moduleOfKind(r.chain(j));
        // `order` keeps each module at its first chain slot. Repeated modules and ids that match
        // no module are skipped.
        if (m && std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
    }
    out << QStringLiteral("  chain: ") + chain.join(QLatin1Char(' '));
    for (const Module* m : order) out << QStringLiteral("  ") + moduleLine(*m, moduleWordOf(r, *m));
    // Modules missing from the chain are still listed, so every module's word appears in the text.
    for (const Module& m : allModules())
        if (std::find(order.begin(), order.end(), &m) == order.end())
            out << QStringLiteral("  ") + moduleLine(m, moduleWordOf(r, m)) + QStringLiteral(" (not in the chain)");
    return out;
}

} // namespace qor::modules
