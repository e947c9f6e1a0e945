// Every key of the main window's skin sections, with the defaults a skin
// falls back to, as one plain structure. Reading does not load bitmaps; the
// window loads the files named here and reports the broken skin.
#pragma once

#include "remote/SkinReader.h"
#include "remote/SkinValues.h"

#include <QString>

#include <array>

namespace qor {

struct MainSkin {
    static constexpr int Devices = 14;
    static constexpr int PresetRows = 20;

    // TLQForm
    float version = 0.0f;
    QString bmpUnselect, bmpSelect, bmpInactive, potBmp;
    int potMoveVelocity = 1;  // as written; the knob code treats values below 1 as 1
    SkinPoint position;
    // BlueHand
    QString blueHandBmp;
    int blueHandX = 87;
    // Device0..13, OnOff, EditButton
    std::array<SkinRect, Devices> device{};
    SkinRect onOff, editButton;
    // Buttons
    SkinRect exitButton, infoButton, helpButton;
    SkinRect loadQorButton, saveQorButton, loadDiskButton, saveDiskButton, saveCardButton;
    // PresetText, Preset0..19
    SkinPoint presetTextPosition;
    QString presetFont;
    int presetFontSize = 8;
    std::array<SkinRect, PresetRows> preset{};
    // TLQForm xy, Waitbar
    SkinRect inactiveCover, waitbar;
    // NameEdit, NameEditButton, CopyButton, PasteButton
    SkinRect nameEdit;
    QString nameEditFont;
    int nameEditFontSize = 9;
    SkinRect nameEditButton, copyButton, pasteButton;
    SkinPoint pasteArmed;
    // HolderNameEdit
    SkinRect holderNameEdit;
    QString holderFont;
    int holderFontSize = 9;
    // Scrollbar
    SkinRect scrollUp, scrollDown, elevator;
    int elevatorTop = 0;     // ymaxmin first number: elevator top at the top of the track
    int elevatorBottom = 10; // second number: elevator bottom edge at the bottom of the track
};

// Reads the main window's keys in order; the window builds itself from the result.
MainSkin readMainSkin(SkinReader& reader);

// Cuts every rectangle in window coordinates to the window's size (the
// resting bitmap's). OnOff and EditButton lie inside a module image and stay.
void cutRectsTo(MainSkin& skin, QSize window);

// The Warnings section: read at the moment of use, a missing key counts as 1.
inline constexpr const char* WarningsSection = "Warnings";

} // namespace qor
