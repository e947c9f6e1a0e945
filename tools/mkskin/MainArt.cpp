/*
 * Lays out and paints the main window of the default skin and writes its sections of the skin
 * file. mainLayout fills every rectangle once, mainBitmap paints the resting, lit or inactive
 * picture from a layout, and writeMainSections writes the same rectangles, so picture and file
 * agree when both get the same MainLayout. Besides the lit look of each control, the lit bitmap
 * holds two extra pictures drawn at fixed places: the scrollbar elevator at its layout position
 * and the armed paste button at pasteArmed. The fourteen module images are painted from kHome in
 * Device order.
 */
#include "MainArt.h"

#include "ModuleIcons.h"
#include "Style.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace mkskin {

namespace {

// One home module: the kind whose icon goes on its screen, the caption, the category colour of its
// band, and whether it shows an on/off switch or a SOURCE plate.
struct HomeModule {
    Module module;
    const char* name;
    QColor colour;
    bool hasSwitch;
};

// Device0..13 hold the pictures of the modules whose home image they are.
const HomeModule kHome[14] = {
    {Module::Input, "INPUT", colour::Input, false},  {Module::Sub, "LOW CUT", colour::Filter, true},
    {Module::Phase, "PHASE", colour::Phase, true},   {Module::Agc, "AGC", colour::Dynamics, true},
    {Module::Eq1, "EQ 1", colour::Filter, true},     {Module::Eq2, "EQ 2", colour::Filter, true},
    {Module::Eq3, "EQ 3", colour::Filter, true},     {Module::Eq4, "EQ 4", colour::Filter, true},
    {Module::Dees, "DE-ESS", colour::Dynamics, true}, {Module::Comp, "COMP", colour::Dynamics, true},
    {Module::Expander, "EXPAND", colour::Dynamics, true}, {Module::Delay, "DELAY", colour::Time, true},
    {Module::Reverb, "REVERB", colour::Time, true},  {Module::Limiter, "LIMIT", colour::Dynamics, true},
};

// Turns a rectangle given inside a module image into window coordinates. editButton (0,25,50,38)
// in device 0 at (276,70) becomes (276,95,50,38).
QRect rel(const QRect& base, const QRect& inner) { return inner.translated(base.topLeft()); }

void arrow(QPainter& p, const QRect& r, bool up, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPointF m = QRectF(r).center();
    QPainterPath path;
    // Half-width of the triangle; the apex reaches one pixel past the half-height so the point
    // reads sharper.
    const double s = 4.5;
    if (up) {
        path.moveTo(m.x() - s, m.y() + s / 2);
        path.lineTo(m.x() + s, m.y() + s / 2);
        path.lineTo(m.x(), m.y() - s / 2 - 1);
    } else {
        path.moveTo(m.x() - s, m.y() - s / 2);
        path.lineTo(m.x() + s, m.y() - s / 2);
        path.lineTo(m.x(), m.y() + s / 2 + 1);
    }
    p.drawPath(path);
    p.restore();
}

// Paints one module in r. l.editButton and l.onOff are relative to the module's top-left, so they
// are shifted by r before use.
void moduleImage(QPainter& p, const QRect& r, const HomeModule& m, const MainLayout& l, bool lit)
{
    // Body.
    panel(p, r, QColor(44, 48, 54), true);
    // Category band: bright when the module is on.
    const QRect band(r.left() + 1, r.top() + 1, r.width() - 2, 9);
    QColor bandColour = m.colour;
    // Unlit bands use 45% of each channel with integer division: (200,100,50) becomes (90,45,22).
    if (!lit)
        bandColour = QColor(m.colour.red() * 45 / 100, m.colour.green() * 45 / 100, m.colour.blue() * 45 / 100);
    p.fillRect(band, bandColour);
    // Name, the grip by which the module is dragged.
    text(p, QRect(r.left(), r.top() + 11, r.width(), 13), QString::fromLatin1(m.name),
         lit ? colour::Text : QColor(190, 194, 199), 9, true);
    // Screen: the edit area.
    const QRect edit = rel(r, l.editButton);
    // The screen sits 4 px inside the edit area on the left and right and 1 px at the top and
    // bottom.
    const QRect screen = edit.adjusted(4, 1, -4, -1);
    well(p, screen, QColor(11, 13, 15));
    moduleIcon(p, screen, m.module, lit, m.colour);
    // Switch.
    const QRect sw = rel(r, l.onOff).adjusted(4, 2, -4, -4);
    // In kHome only Input has hasSwitch false, so it alone gets the SOURCE plate.
    if (m.hasSwitch) {
        onOffSwitch(p, sw, lit);
    } else {
        well(p, sw, QColor(33, 36, 40));
        text(p, sw, QStringLiteral("SOURCE"), colour::TextDim, 8, true);
    }
}

// Header strip 44 px high with a vertical gradient, followed by a 2 px accent rule at y 44 to 45.
void brand(QPainter& p, const MainLayout& l)
{
    const QRect header(0, 0, l.size.width(), 44);
    QLinearGradient g(header.topLeft(), header.bottomLeft());
    g.setColorAt(0, QColor(34, 37, 41));
    g.setColorAt(1, colour::PanelDark);
    p.fillRect(header, g);
    p.fillRect(QRect(0, 44, l.size.width(), 2), colour::Accent.darker(140));
    text(p, QRect(18, 6, 70, 32), QStringLiteral("QOR"), colour::Text, 27, true, Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = font(19, false);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(colour::Accent);
    p.drawText(QRect(86, 8, 90, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("digital"));
    QFont sub = font(10, true);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(sub);
    p.setPen(colour::TextDim);
    p.drawText(QRect(172, 8, 360, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("MICROPHONE PROCESSOR  \u00B7  REMOTE PANEL"));
}

// Small bold dim caption with letter spacing. save and restore keep the caller's font and pen.
void caption(QPainter& p, const QRect& r, const QString& s, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    QFont f = font(10, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.save();
    p.setFont(f);
    p.setPen(colour::TextDim);
    p.drawText(r, int(align), s);
    p.restore();
}

// A row of the preset list: the program writes "n. name" over it.
void presetRow(QPainter& p, const QRect& r, int i, bool lit)
{
    // The lit row is a selection gradient with a 3 px accent stripe on the left. Resting rows
    // alternate by index, so smart card row 17 starts on RowAlt.
    if (lit) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, colour::Select.lighter(115));
        g.setColorAt(1, colour::Select.darker(110));
        p.fillRect(r, g);
        p.fillRect(QRect(r.left(), r.top(), 3, r.height()), colour::Accent);
    } else {
        p.fillRect(r, i % 2 ? colour::RowAlt : colour::Row);
    }
}

// Lit draws every control in its lit look. Inactive is the resting picture with the signal chain
// hidden under a cover panel.
void drawMain(QPainter& p, const MainLayout& l, MainState state)
{
    const bool lit = state == MainState::Lit;
    p.fillRect(QRect(QPoint(0, 0), l.size), colour::Panel);
    // Outer frame of the unit.
    p.setPen(colour::Shadow);
    // Shrunk by one so the one-pixel outline falls on the last column and row instead of past the
    // image.
    p.drawRect(QRect(QPoint(0, 0), l.size).adjusted(0, 0, -1, -1));
    brand(p, l);

    // Header buttons.
    button(p, l.helpButton, QStringLiteral("HELP"), lit, colour::Accent, 10);
    button(p, l.infoButton, QStringLiteral("ABOUT"), lit, colour::Accent, 10);
    button(p, l.exitButton, QStringLiteral("EXIT"), lit, QColor(255, 90, 70), 10);

    // Preset list.
    const QRect listPanel(12, 50, 251, 342);
    // The well starts 16 px below the panel top, leaving the caption line above it.
    well(p, listPanel.adjusted(0, 16, 0, 0), colour::PanelDark);
    caption(p, QRect(listPanel.left() + 4, listPanel.top(), 200, 15), QStringLiteral("PRESETS"));
    caption(p, QRect(listPanel.left(), listPanel.top(), listPanel.width() - 4, 15), QStringLiteral("1 \u2013 100"),
            Qt::AlignRight | Qt::AlignVCenter);
    // Rows 0 to 16 fill the list; rows 17 to 19 are the smart card rows drawn further down.
    for (int i = 0; i < 17; ++i)
        presetRow(p, l.preset[size_t(i)], i, lit);
    well(p, l.track, QColor(22, 24, 27));
    // The arrow points up only for the scrollUp rectangle. In the lit bitmap the button face is
    // darker and the arrow takes the accent colour.
    for (const QRect& b : {l.scrollUp, l.scrollDown}) {
        panel(p, b, lit ? QColor(30, 32, 36) : QColor(62, 66, 73), !lit);
        arrow(p, b, b == l.scrollUp, lit ? colour::Accent : colour::Text);
    }
    if (lit) {
        // The elevator's picture, taken from here wherever it stands.
        const QRect e = l.elevator;
        QLinearGradient g(e.topLeft(), e.topRight());
        g.setColorAt(0, QColor(96, 102, 110));
        g.setColorAt(1, QColor(62, 66, 73));
        p.fillRect(e, g);
        panel(p, e, Qt::transparent, true);
        p.setPen(QColor(30, 32, 36));
        for (int k = -1; k <= 1; ++k)
            p.drawLine(e.left() + 4, e.center().y() + 3 * k, e.right() - 4, e.center().y() + 3 * k);
    }

    // Signal chain.
    caption(p, QRect(l.cover.left(), 52, 300, 15), QStringLiteral("SIGNAL CHAIN"));
    caption(p, QRect(l.cover.left(), 52, l.cover.width(), 15),
            QStringLiteral("DISPLAY: EDIT   \u00B7   ON: SWITCH   \u00B7   NAME: DRAG"),
            Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < 14; ++i)
        moduleImage(p, l.device[size_t(i)], kHome[i], l, lit);
    // Diagonal hatch every 14 px. Each line rises from (x, bottom) to (x + height, top), and
    // starting at left - height fills the left corner too; the well and the clip leave the rest
    // inside.
    if (state == MainState::Inactive) {
        const QRect c = l.cover;
        well(p, c, QColor(24, 26, 30));
        for (int x = c.left() - c.height(); x < c.right(); x += 14) {
            p.setPen(QColor(30, 33, 37));
            p.drawLine(x, c.bottom(), x + c.height(), c.top());
        }
        // The two text lines are shifted 14 px up and 16 px down from the cover's centre.
        text(p, c.adjusted(0, -14, 0, -14), QStringLiteral("NO PRESET SELECTED"), colour::Text, 16, true);
        text(p, c.adjusted(0, 16, 0, 16), QStringLiteral("Choose a preset in the list to show its signal chain"),
             colour::TextDim, 11);
    }

    // Current preset name, rename, copy, paste.
    well(p, l.nameEdit.adjusted(-6, -4, 6, 4), QColor(20, 22, 25));
    button(p, l.nameEditButton, QStringLiteral("RENAME"), lit, colour::Accent, 10);
    button(p, l.copyButton, QStringLiteral("COPY"), lit, colour::Accent, 10);
    // The lit bitmap carries both the lit paste button and, at pasteArmed in the header, an armed
    // copy with an accent outline. A 2 px PanelDark margin is cleared around that copy first.
    if (lit) {
        button(p, l.pasteButton, QStringLiteral("PASTE"), true, colour::Accent, 10);
        // Armed picture of the paste button, in a corner no control shows.
        const QRect armed(l.pasteArmed, l.pasteButton.size());
        p.fillRect(armed.adjusted(-2, -2, 2, 2), colour::PanelDark);
        button(p, armed, QStringLiteral("PASTE"), false, colour::Accent, 10);
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(colour::Accent, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(armed).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.restore();
    } else {
        // Disabled until something has been copied.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(50, 54, 60), 1));
        p.setBrush(QColor(40, 43, 48));
        p.drawRoundedRect(QRectF(l.pasteButton).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.restore();
        text(p, l.pasteButton, QStringLiteral("PASTE"), QColor(88, 93, 100), 10, true);
    }

    // Transfers.
    const int top = l.loadQor.top() - 17;
    caption(p, QRect(l.loadQor.left(), top, l.saveQor.right() - l.loadQor.left(), 14), QStringLiteral("UNIT"),
            Qt::AlignCenter);
    caption(p, QRect(l.loadDisk.left(), top, l.saveDisk.right() - l.loadDisk.left(), 14), QStringLiteral("FILE"),
            Qt::AlignCenter);
    caption(p, QRect(l.saveCard.left(), top, l.saveCard.width(), 14), QStringLiteral("SMART CARD"), Qt::AlignCenter);
    button(p, l.loadQor, QStringLiteral("LOAD FROM UNIT"), lit);
    button(p, l.saveQor, QStringLiteral("SAVE TO UNIT"), lit);
    button(p, l.loadDisk, QStringLiteral("OPEN FILE"), lit);
    button(p, l.saveDisk, QStringLiteral("SAVE TO FILE"), lit);
    button(p, l.saveCard, QStringLiteral("SAVE TO CARD"), lit);

    // Wait bar: trough at rest, filled in the lit bitmap.
    well(p, l.waitbar, QColor(18, 20, 23));
    if (lit) {
        QLinearGradient g(l.waitbar.topLeft(), l.waitbar.bottomLeft());
        g.setColorAt(0, colour::Accent.lighter(130));
        g.setColorAt(1, colour::Accent.darker(130));
        p.fillRect(l.waitbar.adjusted(1, 1, -1, -1), g);
    }

    // Smart card presets.
    const int cardTop = l.holderEdit.top() - 20;
    caption(p, QRect(l.preset[17].left(), cardTop, 300, 14), QStringLiteral("SMART CARD PRESETS"));
    caption(p, QRect(l.preset[17].left(), l.holderEdit.top(), 60, l.holderEdit.height()), QStringLiteral("HOLDER"));
    well(p, l.holderEdit.adjusted(-1, -1, 1, 1), QColor(20, 22, 25));
    for (int i = 17; i < 20; ++i)
        presetRow(p, l.preset[size_t(i)], i, lit);

    // Quick help.
    const QRect help(l.preset[17].right() + 20, cardTop, l.cover.right() - l.preset[17].right() - 20,
                     l.preset[19].bottom() - cardTop + 1);
    well(p, help, QColor(31, 34, 38));
    caption(p, QRect(help.left() + 10, help.top() + 4, 200, 14), QStringLiteral("QUICK HELP"));
    const char* lines[] = {
        "Click a preset to send it to the unit.",
        "Click a module's display to open its editor.",
        "Click ON to switch a module; drag its name to move it.",
        "Right-click a preset to copy or paste it.",
        "Double-click the preset name to rename it.",
    };
    int y = help.top() + 22;
    for (const char* line : lines) {
        text(p, QRect(help.left() + 10, y, help.width() - 14, 14), QString::fromLatin1(line), colour::Text, 10, false,
             Qt::AlignLeft | Qt::AlignVCenter);
        y += 14;
    }
}

} // namespace

// Fixed coordinates of the 1028 x 400 window. The same values feed the bitmaps and the skin file.
MainLayout mainLayout()
{
    MainLayout l;
    // Modules are 53 px apart and 50 wide, leaving 3 px gaps. Device 13 starts at 276 + 689 = 965
    // and ends at 1014, which is cover's right edge; cover's rows 70 to 169 match the module
    // height of 100.
    for (int i = 0; i < 14; ++i)
        l.device[size_t(i)] = QRect(276 + i * 53, 70, 50, 100);
    l.editButton = QRect(0, 25, 50, 38);  // the module's screen
    l.onOff = QRect(0, 63, 50, 37);       // its switch
    l.blueHandX = 38;
    l.helpButton = QRect(842, 11, 52, 24);
    l.infoButton = QRect(899, 11, 52, 24);
    l.exitButton = QRect(962, 11, 52, 24);
    // List rows are 17 px tall on an 18 px pitch. Row 16 spans y 358 to 374, the same as
    // scrollDown.
    for (int i = 0; i < 17; ++i)
        l.preset[size_t(i)] = QRect(18, 70 + i * 18, 221, 17);
    for (int i = 0; i < 3; ++i)
        l.preset[size_t(17 + i)] = QRect(276, 332 + i * 18, 365, 17);
    // Offset written to PresetText; it replaces the struct's default of (6,2).
    l.presetText = QPoint(8, 2);
    l.cover = QRect(QPoint(276, 70), QPoint(1014, 169));
    l.nameEdit = QRect(282, 182, 359, 18);
    l.nameEditButton = QRect(654, 179, 74, 24);
    l.copyButton = QRect(866, 179, 71, 24);
    l.pasteButton = QRect(944, 179, 71, 24);
    // Point in the header where the lit bitmap paints the armed paste picture. It is written as
    // PasteButton xyu.
    l.pasteArmed = QPoint(560, 11);
    // Five transfer buttons 139 px wide on a 150 px pitch, in the order load unit, save unit, open
    // file, save file, save card.
    for (int j = 0; j < 5; ++j) {
        const QRect b(276 + j * 150, 230, 139, 30);
        QRect* places[] = {&l.loadQor, &l.saveQor, &l.loadDisk, &l.saveDisk, &l.saveCard};
        *places[j] = b;
    }
    l.waitbar = QRect(QPoint(276, 270), QPoint(1014, 279));
    l.holderEdit = QRect(338, 310, 303, 18);
    // The column stacks scrollUp at 70 to 86, the track at 88 to 356 and scrollDown at 358 to 374.
    // The elevator starts at yMin 89.
    l.scrollUp = QRect(243, 70, 16, 17);
    l.scrollDown = QRect(243, 358, 16, 17);
    l.track = QRect(QPoint(243, 88), QPoint(258, 356));
    l.elevator = QRect(243, 89, 16, 30);
    l.yMin = 89;
    l.yMax = 355;
    return l;
}

QImage mainBitmap(const MainLayout& l, MainState state, int scale)
{
    QImage img = canvas(l.size, scale);
    QPainter p(&img);
    // p.end before return finishes painting on img.
    drawMain(p, l, state);
    p.end();
    return img;
}

QImage blueHand(int scale)
{
    // 12 x 10 marker: a blue rounded box with a white two-headed arrow.
    QImage img = canvas(QSize(12, 10), scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 235));
    p.drawRoundedRect(QRectF(0.5, 0.5, 11, 9), 2, 2);
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A two-way arrow: the module was moved from its usual place.
    p.drawLine(QPointF(2.5, 5), QPointF(9.5, 5));
    p.drawLine(QPointF(2.5, 5), QPointF(4.5, 3));
    p.drawLine(QPointF(2.5, 5), QPointF(4.5, 7));
    p.drawLine(QPointF(9.5, 5), QPointF(7.5, 3));
    p.drawLine(QPointF(9.5, 5), QPointF(7.5, 7));
    p.end();
    return img;
}

// IniOut keeps sections in the order of first use, so the file lists TLQForm, BlueHand, Device0 to
// Device13 and so on in call order.
void writeMainSections(IniOut& ini, const MainLayout& l)
{
    const QString T = QStringLiteral("TLQForm");
    ini.set(T, "version", "1.00");
    ini.set(T, "bmp_unselect", "main0.bmp");
    ini.set(T, "bmp_select", "main1.bmp");
    ini.set(T, "bmp_inactive", "main2.bmp");
    ini.set(T, "pot_bmp", "pot.bmp");
    ini.set(T, "pot_move_velocity", 2);
    ini.point(T, "position", QPoint(60, 60));
    ini.rect(T, "xy", l.cover);
    ini.set("BlueHand", "bmp", "blue.b");
    ini.set("BlueHand", "x", l.blueHandX);
    // Device0 to Device13, in the same order as kHome.
    for (int i = 0; i < 14; ++i)
        ini.rect(QStringLiteral("Device%1").arg(i), "xy", l.device[size_t(i)]);
    ini.rect("OnOff", "xy", l.onOff);
    ini.rect("EditButton", "xy", l.editButton);
    ini.rect("ExitButton", "xy", l.exitButton);
    ini.rect("InfoButton", "xy", l.infoButton);
    ini.rect("HelpButton", "xy", l.helpButton);
    ini.rect("LoadQORButton", "xy", l.loadQor);
    ini.rect("SaveQORButton", "xy", l.saveQor);
    ini.rect("LoadDiskButton", "xy", l.loadDisk);
    ini.rect("SaveDiskButton", "xy", l.saveDisk);
    ini.rect("SaveCardButton", "xy", l.saveCard);
    ini.point("PresetText", "position", l.presetText);
    ini.set("PresetText", "font", "DejaVu Sans");
    ini.set("PresetText", "size", 8);
    // Preset0 to Preset16 are the list rows; Preset17 to Preset19 are the smart card rows.
    for (int i = 0; i < 20; ++i)
        ini.rect(QStringLiteral("Preset%1").arg(i), "xy", l.preset[size_t(i)]);
    ini.rect("Waitbar", "xy", l.waitbar);
    ini.rect("NameEdit", "xy", l.nameEdit);
    ini.set("NameEdit", "font", "DejaVu Sans");
    ini.set("NameEdit", "size", 9);
    ini.rect("NameEditButton", "xy", l.nameEditButton);
    ini.rect("CopyButton", "xy", l.copyButton);
    ini.rect("PasteButton", "xy", l.pasteButton);
    ini.point("PasteButton", "xyu", l.pasteArmed);
    ini.rect("HolderNameEdit", "xy", l.holderEdit);
    ini.set("HolderNameEdit", "font", "DejaVu Sans");
    ini.set("HolderNameEdit", "size", 9);
    ini.rect("Scrollbar", "up", l.scrollUp);
    ini.rect("Scrollbar", "down", l.scrollDown);
    ini.rect("Scrollbar", "elevator", l.elevator);
    // The ymaxmin value is written with yMin first and then yMax.
    ini.set("Scrollbar", "ymaxmin", QStringLiteral("%1,%2").arg(l.yMin).arg(l.yMax));
    ini.set("Warnings", "AGC", 1);
    ini.set("Warnings", "Delay", 1);
    ini.set("Warnings", "Phase", 1);
}

} // namespace mkskin

