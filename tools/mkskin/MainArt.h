// The main window of the default skin: its layout (every rectangle the skin
// file gives), its three bitmaps and its sections of qor.ini.
#pragma once

#include "IniOut.h"

#include <QImage>
#include <QRect>

#include <array>

namespace mkskin {

struct MainLayout {
    QSize size{1028, 400};
    std::array<QRect, 14> device{};
    QRect onOff, editButton;   // inside each module image
    int blueHandX = 0;
    QRect exitButton, infoButton, helpButton;
    QRect loadQor, saveQor, loadDisk, saveDisk, saveCard;
    QPoint presetText{6, 2};
    std::array<QRect, 20> preset{};
    QRect cover, waitbar;
    QRect nameEdit, nameEditButton, copyButton, pasteButton;
    QPoint pasteArmed;
    QRect holderEdit;
    QRect scrollUp, scrollDown, elevator, track;
    int yMin = 0, yMax = 0;
};

MainLayout mainLayout();

enum class MainState { Resting, Lit, Inactive };
// scale 1: the skin's own pixels; 2: the same picture drawn at twice the pixels (name@2x.bmp).
QImage mainBitmap(const MainLayout& l, MainState state, int scale = 1);

// The moved-module marker (blue.b).
QImage blueHand(int scale = 1);

// Writes the TLQForm, BlueHand, Device*, buttons, Preset*, ... and Warnings sections.
void writeMainSections(IniOut& ini, const MainLayout& l);

} // namespace mkskin
