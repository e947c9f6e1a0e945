// What a screen reader hears from the main window: the skin's pictures carry no
// words, so every control is given its role and a name that says what it does or
// shows, kept up to date as the window redraws.
#include "remote/TLQForm.h"

#include "modules/ModuleKinds.h"
#include "panel/PresetList.h"
#include "support/AccessibleControl.h"
#include "support/FocusFrame.h"

using namespace qor;

void TTLQForm::describeControls()
{
    setAccessibleName("QOR digital remote");
    // Each button's tooltip becomes its accessible description, so a button made without a hint
    // gets an empty one.
    focusFrame = new FocusFrame(this);

    const struct {
        TImageControl* button;
        const char* name;
    } buttons[] = {{loadQorButton, "LOAD FROM UNIT"}, {saveQorButton, "SAVE TO UNIT"}, {loadDiskButton, "OPEN FILE"},
                   {saveDiskButton, "SAVE TO FILE"},  {saveCardButton, "SAVE TO CARD"}, {exitButton, "EXIT"},
                   {infoButton, "ABOUT"},             {helpButton, "HELP"},            {nameEditButton, "RENAME"},
                   {copyButton, "COPY"},              {pasteButton, "PASTE"},          {scrollUpButton, "SCROLL UP"},
                   {scrollDownButton, "SCROLL DOWN"}};
    for (const auto& b : buttons)
        access::describe(b.button, QAccessible::Button, b.name, b.button->toolTip());
    // Row names start empty here; accessRows, called at the end, fills them in from the list.
    for (int i = 0; i < PresetRows; ++i)
        access::describe(presetRows[i], QAccessible::ListItem, {}, "Enter plays this preset");
    // The module slots start with a placeholder name that accessModules replaces once a preset is
    // current.
    for (int i = 0; i < ModuleSlots; ++i)
        access::describe(moduleImages[i], QAccessible::Button, QString("Slot %1, no preset selected").arg(i + 1),
                         "Enter opens the module's editor, Space switches it on or off");
    access::describe(nameLabel, QAccessible::StaticText, "No preset selected");
    access::describe(holderLabel, QAccessible::StaticText, "Card holder");
    access::describe(waitbar, QAccessible::ProgressBar, "Transfer");
    access::setValue(waitbar, "0 %", 0, 0, 100);
    access::describe(elevator, QAccessible::Indicator, "Preset list position");
    accessRows();
}

void TTLQForm::accessRows()
{
    // focusFrame is created in describeControls, so this and accessModules do nothing until the
    // controls have been described once.
    if (!focusFrame)
        return;  // not described yet
    // Read once and compared with each row's record below.
    const int playing = model.playingRecord();
    for (int i = 0; i < PresetRows; ++i) {
        // Each row's record depends on the scroll offset, so the names follow the list as it
        // scrolls.
        const int rec = presetlist::recordOfRow(i, model.listOffset());
        QString name =
            presetlist::rowText(i, model.listOffset(), QString::fromLatin1(memory.presets[rec].name().c_str()));
        const bool selected = rec == model.selected();
        // While A/B compares, the playing row says that it plays the stored version.
        if (rec == playing)
            name += model.comparing() ? ", playing as stored" : ", playing";
        if (marks.changed(rec))
            name += ", changed";
        access::rename(presetRows[i], name);
        access::setSelected(presetRows[i], selected);
    }
    QString holder = QString::fromLatin1(memory.holderText().c_str());
    access::rename(holderLabel, holder.isEmpty() ? QString("Card holder: none") : "Card holder: " + holder);
    // The range spoken is offset+1 to offset+17, e.g. offset 0 reads "Presets 1 to 17"; the value
    // runs from 0 to presetlist::MaxOffset.
    access::setValue(elevator, QString("Presets %1 to %2").arg(model.listOffset() + 1).arg(model.listOffset() + 17),
                     model.listOffset(), 0, presetlist::MaxOffset);
}

void TTLQForm::accessModules()
{
    if (!focusFrame)
        return;
    const PresetRecord* rec = current();
    // With no current preset the slot names stay as they were last set.
    if (!rec)
        return;
    for (int i = 0; i < ModuleSlots; ++i) {
        const ModuleKindInfo* k = moduleKindInfo(rec->chain(i));
        if (!k) {
            access::rename(moduleImages[i], QString("Slot %1, empty").arg(i + 1));
            continue;
        }
        QString name = QString::fromLatin1(k->caption);
        // Only kinds with a block number of 0 or more have an on/off state and a checked flag; the
        // others are named by their caption alone.
        if (k->block >= 0) {
            const bool on = PanelModel::moduleOn(*rec, i);
            name += on ? ", on" : ", off";
            access::setChecked(moduleImages[i], on);
        }
        access::rename(moduleImages[i], name);
    }
    // The label's name is the text drawNameLabel last drew on it.
    access::rename(nameLabel, nameLabel->shownText());
}
