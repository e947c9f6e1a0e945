// The panel's model before a save to the unit and before the program ends: the question
// over the start-up placeholders, and the exit question asked until nothing is left
// unsaved, the user cancels or a save fails.
#include "panel/PanelModel.h"

#include "panel/PresetList.h"
#include "link/UnitTexts.h"

#include <QStringList>

namespace qor {

namespace {

// How many changed presets the exit question names before it only counts the rest.
constexpr int NamedInExitQuestion = 5;

} // namespace

bool PanelModel::onlyPlaceholders() const
{
    return !marks.internalKnown() && marks.changedIn(PresetCoverage::Internal) == 0;
}

bool PanelModel::saveToUnit()
{
    // Placeholders the user never touched would overwrite the unit's 100 presets.
    if (onlyPlaceholders()
        && ui_.MessageBox(PlaceholderSaveQuestion, unittext::qorCaption(), TransferUi::Icon::Warning,
                          TransferUi::Buttons::YesNo) != TransferUi::Answer::Yes)
        return false;
    return run(Transfer::SaveToUnit);
}

bool PanelModel::mayEnd(const ExitQuestion& ask)
{
    // A save that covers only part of the changes asks again about the rest.
    while (exitNeedsQuestion()) {
        switch (ask(exitQuestionText(), exitOffer())) {
        case ExitChoice::Cancel: return false;
        case ExitChoice::ExitWithoutSaving: return true;
        case ExitChoice::SaveToUnit:
            if (!run(Transfer::SaveToUnit))
                return false;
            break;
        case ExitChoice::SaveToCard:
            if (!run(Transfer::SaveToCard))
                return false;
            break;
        case ExitChoice::SaveToFile:
            if (!run(Transfer::SaveToDisk))
                return false;
            break;
        }
    }
    return true;
}

PanelModel::ExitOffer PanelModel::exitOffer() const
{
    ExitOffer offer;
    offer.unit = marks.changedIn(PresetCoverage::Internal) > 0;
    offer.card = marks.changedIn(PresetCoverage::Card) > 0 || marks.holderChanged();
    return offer;
}

QString PanelModel::exitQuestionText() const
{
    const std::vector<int> changedList = marks.changedPresets();
    const int n = int(changedList.size());
    QStringList lines;
    if (n > 0) {
        lines << (n == 1 ? QString("1 preset has changed since it was last loaded or saved:")
                         : QString("%1 presets have changed since they were last loaded or saved:").arg(n));
        for (int i = 0; i < n && i < NamedInExitQuestion; ++i) {
            const int r = changedList[size_t(i)];
            lines << QString("    %1. %2").arg(presetlist::presetLabel(r),
                                                QString::fromLatin1(memory.presets[r].name().c_str()));
        }
        if (n > NamedInExitQuestion)
            lines << QString("    and %1 more").arg(n - NamedInExitQuestion);
    }
    if (marks.holderChanged())
        lines << "The card holder name has changed.";
    lines << "" << "Save before exiting?";
    return lines.join('\n');
}

} // namespace qor
