/*
 * Reads the main window's skin into a MainSkin, key by key, each with the default a skin falls
 * back on. cutRectsTo then clips the rectangles to a window size. Most values come from the
 * TLQForm section or from a section named after the control. Repeated controls use numbered
 * sections, Device0 onwards and Preset0 onwards.
 */
#include "remote/MainSkin.h"

namespace qor {

MainSkin readMainSkin(SkinReader& r)
{
    MainSkin s;
    const QString T = QStringLiteral("TLQForm");
    // The version is read as a real number; the three window bitmaps default to "-".
    s.version = r.real(T, "version", "0.0");
    s.bmpUnselect = r.string(T, "bmp_unselect", "-");
    s.bmpSelect = r.string(T, "bmp_select", "-");
    s.bmpInactive = r.string(T, "bmp_inactive", "-");
    s.potBmp = r.string(T, "pot_bmp", "pot.bmp");
    s.potMoveVelocity = r.integer(T, "pot_move_velocity", 1);
    s.position = r.point(T, "position", "0,0");

    s.blueHandBmp = r.string("BlueHand", "bmp", "blue.b");
    // The hand's x is read with scannedInt from the text default "87", unlike the plain integer
    // keys.
    s.blueHandX = r.scannedInt("BlueHand", "x", "87");

    // Reads sections Device0 to Device(Devices-1), all with the same default rectangle.
    for (int i = 0; i < MainSkin::Devices; ++i)
        s.device[size_t(i)] = r.rect(QStringLiteral("Device%1").arg(i), "xy", "10,10,100,100");
    s.onOff = r.rect("OnOff", "xy", "0,19,55,49");
    s.editButton = r.rect("EditButton", "xy", "0,19,55,49");

    s.exitButton = r.rect("ExitButton", "xy", "57,19,96,49");
    s.infoButton = r.rect("InfoButton", "xy", "692,11,740,41");
    s.helpButton = r.rect("HelpButton", "xy", "692,11,740,41");
    s.loadQorButton = r.rect("LoadQORButton", "xy", "57,19,96,49");
    s.saveQorButton = r.rect("SaveQORButton", "xy", "57,19,96,49");
    s.loadDiskButton = r.rect("LoadDiskButton", "xy", "57,19,96,49");
    s.saveDiskButton = r.rect("SaveDiskButton", "xy", "57,19,96,49");
    s.saveCardButton = r.rect("SaveCardButton", "xy", "57,19,96,49");

    s.presetTextPosition = r.point("PresetText", "position", "0,0");
    s.presetFont = r.string("PresetText", "font", "System");
    s.presetFontSize = r.integer("PresetText", "size", 8);
    for (int i = 0; i < MainSkin::PresetRows; ++i)
        s.preset[size_t(i)] = r.rect(QStringLiteral("Preset%1").arg(i), "xy", "10,10,100,100");

    // The inactive cover's rectangle is TLQForm's own "xy" key.
    s.inactiveCover = r.rect(T, "xy", "10,10,100,100");
    s.waitbar = r.rect("Waitbar", "xy", "15,42,780,51");

    s.nameEdit = r.rect("NameEdit", "xy", "0,19,55,49");
    s.nameEditFont = r.string("NameEdit", "font", "System");
    s.nameEditFontSize = r.integer("NameEdit", "size", 9);
    s.nameEditButton = r.rect("NameEditButton", "xy", "236,50,296,69");
    s.copyButton = r.rect("CopyButton", "xy", "669,50,739,69");
    s.pasteButton = r.rect("PasteButton", "xy", "741,50,781,69");
    // The paste button's armed place is a point under the key "xyu" in the same section.
    s.pasteArmed = r.point("PasteButton", "xyu", "741,71");

    s.holderNameEdit = r.rect("HolderNameEdit", "xy", "0,19,55,49");
    s.holderFont = r.string("HolderNameEdit", "font", "System");
    s.holderFontSize = r.integer("HolderNameEdit", "size", 9);

    s.scrollUp = r.rect("Scrollbar", "up", "0,19,55,49");
    s.scrollDown = r.rect("Scrollbar", "down", "0,19,55,49");
    s.elevator = r.rect("Scrollbar", "elevator", "0,19,55,49");
    // One point holds both elevator limits: x is the top and y the bottom, with defaults 0 and 10.
    const SkinPoint ym = r.point("Scrollbar", "ymaxmin", "0,10");
    s.elevatorTop = ym.x;
    s.elevatorBottom = ym.y;
    return s;
}

void cutRectsTo(MainSkin& s, QSize window)
{
    // Each device and preset rectangle, and each single rectangle listed below, is replaced by its
    // cutTo(window) result.
    for (SkinRect& r : s.device)
        r = r.cutTo(window);
    for (SkinRect& r : s.preset)
        r = r.cutTo(window);
    for (SkinRect* r : {&s.exitButton, &s.infoButton, &s.helpButton, &s.loadQorButton, &s.saveQorButton,
                        &s.loadDiskButton, &s.saveDiskButton, &s.saveCardButton, &s.inactiveCover, &s.waitbar,
                        &s.nameEdit, &s.nameEditButton, &s.copyButton, &s.pasteButton, &s.holderNameEdit,
                        &s.scrollUp, &s.scrollDown, &s.elevator})
        *r = r->cutTo(window);
}

} // namespace qor
