/*
 * Defines the skin's effect editor windows and draws their bitmaps. editorArts builds one
 * EditorArt per editor from its EditorDef, listing knobs by grid column and row. layout turns that
 * grid into pixel positions for knobs, value displays and header controls, and fills in the height
 * when none is given. draw paints from those same positions and writeEditorSection writes them to
 * the ini section, so the bitmap and the coordinates the program reads agree. Knob positions and
 * displays are appended in knob order, which draw and the pot and disp numbering rely on.
 */
#include "EditorArt.h"

#include "Knob.h"
#include "modules/EditorDef.h"
#include "Style.h"

#include <QLinearGradient>

namespace mkskin {

// Upper-cases the UTF-8 name, so labels taken from an EditorDef read in capitals.
QString caption(const char* name)
{
    return QString::fromUtf8(name).toUpper();
}

namespace {

constexpr int HeaderHeight = 34;  // the window is dragged by its top 32 pixels
// Cells are 150 wide and columns start 162 apart, leaving a 12-pixel gap; rows start 74 apart.
constexpr int CellWidth = 150, ColumnStep = 162, RowStep = 74;
constexpr int DisplayWidth = 68, DisplayHeight = 15;

// The caption of pot `pot` of the editor: the knob's own name, as documents, qorctl
// and the guide call it, so the window and every other view say one word.
EditorKnob knob(const qor::editors::EditorDef& def, int pot, const char* lo, const char* hi, int col, int row)
{
    // pot indexes def.pots unchecked, so it must be below that def's pot count. The knob gets a
    // value display when its pot's display is zero or more.
    const qor::editors::PotDef& p = def.pots[size_t(pot)];
    return {caption(p.caption), QString::fromUtf8(lo), QString::fromUtf8(hi), p.display >= 0, col, row};
}

// Places knobs and displays on the grid and the header controls.
void layout(EditorArt& e, int xBase)
{
    const int w = e.size.width();
    // The close button sits 8 pixels from the right edge: on a 330-wide window it spans x 303 to
    // 321.
    e.close = QRect(w - 27, 8, 19, 19);
    e.onOffRect = QRect(8, 7, 41, 21);
    int lastRow = 0;
    for (const EditorKnob& k : e.knobs) {
        // For col 1, row 2 with xBase 10, the cell starts at (172, 192) and the knob at (180,
        // 206).
        const QPoint cell(xBase + k.col * ColumnStep, HeaderHeight + 10 + k.row * RowStep);
        e.knobPos.push_back(cell + QPoint(8, 14));
        if (k.display)
            e.displays.push_back(QRect(cell + QPoint(62, 31), QSize(DisplayWidth, DisplayHeight)));
        lastRow = std::max(lastRow, k.row);
    }
    // A height of 0 means unset, so it grows to fit the rows: three rows give 34 + 10 + 222 + 4 =
    // 270.
    if (e.size.height() == 0)
        e.size.setHeight(HeaderHeight + 10 + (lastRow + 1) * RowStep + 4);
}

// xBase defaults to 10; the EQ and input editors pass 94 to keep a left column free for their
// buttons.
EditorArt make(const char* section, const char* shortName, const char* title, const char* subtitle, int width,
               std::vector<EditorKnob> knobs, int xBase = 10)
{
    EditorArt e;
    e.section = QString::fromLatin1(section);
    e.shortName = QString::fromLatin1(shortName);
    e.title = QString::fromLatin1(title);
    e.subtitle = QString::fromLatin1(subtitle);
    e.size = QSize(width, 0);
    e.knobs = std::move(knobs);
    layout(e, xBase);
    return e;
}

// The title starts at x 12, or 6 pixels right of the on/off switch when there is one. The subtitle
// starts 8 pixels after the title and is cut 4 pixels short of the close button.
void header(QPainter& p, const EditorArt& e, bool lit)
{
    const int w = e.size.width();
    QLinearGradient g(0, 0, 0, HeaderHeight);
    g.setColorAt(0, QColor(34, 37, 41));
    g.setColorAt(1, colour::PanelDark);
    p.fillRect(QRect(0, 0, w, HeaderHeight), g);
    p.fillRect(QRect(0, HeaderHeight, w, 2), colour::Accent.darker(140));
    int x = 12;
    if (e.onOff) {
        onOffSwitch(p, e.onOffRect, lit);
        x = e.onOffRect.right() + 6;
    }
    QFont f = font(13, true);
    p.setFont(f);
    const int titleWidth = QFontMetrics(f).horizontalAdvance(e.title);
    text(p, QRect(x, 0, titleWidth + 2, HeaderHeight), e.title, colour::Text, 13, true,
         Qt::AlignLeft | Qt::AlignVCenter);
    if (!e.subtitle.isEmpty())
        text(p, QRect(x + titleWidth + 8, 1, e.close.left() - x - titleWidth - 12, HeaderHeight), e.subtitle,
             colour::TextDim, 9, true, Qt::AlignLeft | Qt::AlignVCenter);
    closeButton(p, e.close, lit);
}

// Band labels where the program looks for them, on the header's flat colour.
void eqBandLabels(QPainter& p)
{
    // Four labels numbered 1 to 4, each the size of EqMask2, at EqBandLabelX and EqBandLabelY.
    for (int b = 0; b < 4; ++b) {
        const QRect r(EqBandLabelX[b], EqBandLabelY, EqMask2.width(), EqMask2.height());
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(colour::Filter.darker(150));
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p.restore();
        text(p, r, QString::number(b + 1), QColor(235, 242, 255), 11, true);
    }
}

QImage draw(const EditorArt& e, bool lit, int scale)
{
    QImage img = canvas(e.size, scale);
    QPainter p(&img);
    p.setPen(colour::Shadow);
    p.drawRect(QRect(QPoint(0, 0), e.size).adjusted(0, 0, -1, -1));
    header(p, e, lit);
    if (e.eqBands)
        eqBandLabels(p);

    // Steps through e.displays only for knobs that have one, matching the order in which layout
    // appended them.
    size_t display = 0;
    for (size_t i = 0; i < e.knobs.size(); ++i) {
        const EditorKnob& k = e.knobs[i];
        const QPoint kp = e.knobPos[i];
        // Undoes layout's (8, 14) offset to recover the cell; a height of RowStep - 6 leaves 6
        // pixels between rows.
        const QRect cell(kp - QPoint(8, 14), QSize(CellWidth, RowStep - 6));
        well(p, cell, colour::Panel);
        knobScale(p, kp, k.minLabel, k.maxLabel);
        if (k.display) {
            const QRect d = e.displays[display++];
            // With a display, the label sits at the top of the cell above it; without one, the
            // label sits beside the knob.
            text(p, QRect(d.left() - 4, cell.top() + 9, CellWidth - 56, 14), k.label, colour::Text, 10, true,
                 Qt::AlignLeft | Qt::AlignVCenter);
            lcdFrame(p, d);
        } else {
            text(p, QRect(kp.x() + KnobSize + 10, kp.y(), CellWidth - KnobSize - 20, KnobSize), k.label,
                 colour::Text, 10, true, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    for (const auto& c : e.captions) {
        // The second value holds the caption's y as text; toInt gives 0 for anything that is not a
        // number.
        const int y = c.second.toInt();
        QFont f = font(9, true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        p.setFont(f);
        p.setPen(colour::TextDim);
        p.drawText(QRect(10, y, 76, 14), Qt::AlignHCenter | Qt::AlignVCenter, c.first);
    }
    for (const EditorButton& b : e.buttons) {
        // The phantom button is drawn in red instead of the accent colour.
        const bool phantom = b.key == QLatin1String("phantom_position");
        button(p, b.rect, b.label, lit, phantom ? QColor(255, 96, 70) : colour::Accent, 10);
    }
    p.end();
    return img;
}

} // namespace

std::vector<EditorArt> editorArts()
{
    using namespace qor::editors;
    std::vector<EditorArt> all;
    const EditorDef& agc = agcDef();
    // Knobs are listed in pot index order, so the ini's potN_position belongs to the def's pot
    // N-1.
    all.push_back(make("AGCForm", "agc", "AGC", "AUTOMATIC GAIN CONTROL", 330,
                       {knob(agc, 0, "-20", "+20", 0, 0), knob(agc, 1, "-40", "-20", 0, 1),
                        knob(agc, 2, "0.3", "1.5", 1, 0), knob(agc, 3, "5", "30", 1, 1)}));
    const EditorDef& comp = compDef();
    all.push_back(make("CompForm", "comp", "COMPRESSOR", "", 330,
                       {knob(comp, 0, "1:1", "10:1", 0, 0), knob(comp, 1, "-50", "+10", 0, 1),
                        knob(comp, 2, "0", "20", 0, 2), knob(comp, 3, "", "", 1, 0),
                        knob(comp, 4, "", "", 1, 1)}));
    const EditorDef& dees = deesDef();
    all.push_back(make("DeesForm", "dees", "DE-ESSER", "", 330,
                       {knob(dees, 0, "0.8", "1.8", 0, 0), knob(dees, 1, "1:1", "4:1", 0, 1),
                        knob(dees, 2, "LOW", "HIGH", 1, 0)}));
    all.push_back(make("DelayForm", "delay", "DELAY", "", 180, {knob(delayDef(), 0, "0", "100", 0, 0)}));
    {
        const EditorDef& def = eqDef();
        EditorArt eq = make("EQForm", "eq", "EQ BAND", "", 260,
                            {knob(def, 0, "-12", "+12", 0, 0), knob(def, 1, "22", "20k", 0, 1),
                             knob(def, 2, "0.5", "3.3", 0, 2)},
                            94);
        // eqBands adds the band labels to the bitmap and the two masks to the ini.
        eq.eqBands = true;
        eq.onOffRect = QRect(8, 7, 41, 21);
        const int top = HeaderHeight + 10;
        // The choice caption sits above three filter buttons that step down one RowStep each,
        // level with the knob rows.
        eq.captions = {{caption(def.choices[0].caption), QString::number(top + 2)}};
        eq.buttons = {{"bell_position", "BELL", QRect(10, top + 22, 76, 26)},
                      {"shhi_position", "HI SHELF", QRect(10, top + 22 + RowStep, 76, 26)},
                      {"shlo_position", "LO SHELF", QRect(10, top + 22 + 2 * RowStep, 76, 26)}};
        all.push_back(eq);
    }
    const EditorDef& exp = expanderDef();
    all.push_back(make("ExpanderForm", "exp", "EXPANDER", "", 330,
                       {knob(exp, 0, "1:1", "1:3", 0, 0), knob(exp, 1, "-60", "0", 0, 1),
                        knob(exp, 2, "0", "20", 0, 2), knob(exp, 3, "", "", 1, 0),
                        knob(exp, 4, "", "", 1, 1)}));
    {
        const EditorDef& def = inputDef();
        EditorArt in = make("InputForm", "in", "INPUT", "", 260,
                            {knob(def, 0, "0", "54", 0, 0), knob(def, 1, "-20", "+20", 0, 1)}, 94);
        // The input editor has no on/off switch, so neither the bitmap nor the ini gets one. Its
        // height is set by hand to fit the five buttons, replacing the one layout derived from two
        // knob rows.
        in.onOff = false;
        const int top = HeaderHeight + 8;
        in.size.setHeight(top + 176);
        in.captions = {{caption(def.choices[0].caption), QString::number(top)},
                       {caption(def.onCaption), QString::number(top + 124)}};
        in.buttons = {{"mic1_position", "MIC 1", QRect(10, top + 16, 76, 22)},
                      {"mic2_position", "MIC 2", QRect(10, top + 42, 76, 22)},
                      {"digl_position", "DIG L", QRect(10, top + 68, 76, 22)},
                      {"digr_position", "DIG R", QRect(10, top + 94, 76, 22)},
                      {"phantom_position", "+48 V", QRect(10, top + 140, 76, 24)}};
        all.push_back(in);
    }
    const EditorDef& reverb = reverbDef();
    all.push_back(make("ReverbForm", "reverb", "REVERB", "", 330,
                       {knob(reverb, 0, "50", "100", 0, 0), knob(reverb, 1, "0", "100", 0, 1),
                        knob(reverb, 2, "0", "100", 1, 0), knob(reverb, 3, "0", "15", 1, 1)}));
    all.push_back(make("SubForm", "sub", "LOW CUT", "", 180, {knob(subDef(), 0, "30", "200", 0, 0)}));
    const EditorDef& lim = limDef();
    all.push_back(make("LimForm", "lim", "LIMITER", "", 330,
                       {knob(lim, 0, "-5", "+20", 0, 0), knob(lim, 1, "3", "20", 1, 0)}));
    return all;
}

QImage editorBitmap(const EditorArt& e, bool lit, int scale)
{
    return draw(e, lit, scale);
}

// Every editor opens at (400, 250) with the same font. Bitmap names are the short name plus 0 for
// unselected and 1 for selected, e.g. agc0.bmp and agc1.bmp.
void writeEditorSection(IniOut& ini, const EditorArt& e)
{
    const QString& S = e.section;
    ini.set(S, "bmp_unselect", e.shortName + "0.bmp");
    ini.set(S, "bmp_select", e.shortName + "1.bmp");
    ini.point(S, "position", QPoint(400, 250));
    if (e.eqBands) {
        ini.rect(S, "mask_1", EqMask1);
        ini.rect(S, "mask_2", EqMask2);
    }
    ini.rect(S, "close_position", e.close);
    if (e.onOff)
        ini.rect(S, "onoff_position", e.onOffRect);
    for (const EditorButton& b : e.buttons)
        ini.rect(S, b.key, b.rect);
    // Numbering starts at 1: knobPos[0] is written as pot1_position, and likewise for the
    // displays.
    for (size_t i = 0; i < e.knobPos.size(); ++i)
        ini.point(S, QStringLiteral("pot%1_position").arg(i + 1), e.knobPos[i]);
    for (size_t i = 0; i < e.displays.size(); ++i)
        ini.rect(S, QStringLiteral("disp%1_position").arg(i + 1), e.displays[i]);
    ini.set(S, "font", "DejaVu Sans Mono");
    ini.set(S, "font_size", 9);
}

} // namespace mkskin
