// The two tab pages of the main window and the record <-> controls binding.
#include "config/MainForm.h"

#include "config/ConfigControls.h"
#include "config/Poti.h"
#include "config/RadioGroup.h"
#include "support/AccessibleControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QTabWidget>

namespace qor::config {

namespace {

// Creates a named group box at an absolute position in its parent's coordinates.
QGroupBox* groupBox(const char* name, const QString& caption, QWidget* parent, int x, int y, int w, int h)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(x, y, w, h);
    return g;
}

TRadioGroup* radioGroup(const char* name, const QString& caption, const QStringList& items, QWidget* parent,
                        int x, int y, int w, int h)
{
    auto* g = new TRadioGroup(caption, items, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(x, y, w, h);
    // Every radio group starts with its first item selected.
    g->setItemIndex(0);
    return g;
}

QLabel* label(const QString& text, QWidget* parent, int x, int y, int w = -1)
{
    auto* l = new QLabel(text, parent);
    // The label is first sized to its text. A positive w then widens it and keeps the height that
    // fits the text.
    l->adjustSize();
    l->move(x, y);
    if (w > 0)
        l->resize(w, l->height());
    return l;
}

// A row label that must end before the control at `right`: a wide fallback
// font is shrunk rather than clipped.
QLabel* fittedLabel(const QString& text, QWidget* parent, int x, int y, int right)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    // Shrinks the font in half-point steps until the text fits in right - x - 2 pixels, stopping
    // at 6 points. For example, x 16 and right 88 leave 70 pixels. Text still too wide at 6 points
    // stays at that size.
    while (QFontMetrics(f).horizontalAdvance(text) > right - x - 2 && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    l->setFont(f);
    // The label spans exactly to right, two pixels taller than one line of the chosen font.
    l->setGeometry(x, y, right - x, QFontMetrics(f).height() + 2);
    return l;
}

QComboBox* comboBox(const QString& name, const QStringList& items, QWidget* parent, int x, int y, int w)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    // Moved up 2 pixels so the 22-pixel combo box lines up with its row label, which is placed at
    // rowY + 2.
    c->setGeometry(x, y - 2, w, 22);
    // Set before the constructor connects currentIndexChanged, so this first selection never
    // reaches controlChanged.
    c->setCurrentIndex(0);
    return c;
}

}  // namespace

void TMainForm::buildGeneralPage()
{
    QWidget* page = TabSheet1;

    QGroupBox* sync = groupBox("GroupBox6", QStringLiteral(" Synchronisation "), page, 8, 8, 313, 81);
    // These coordinates are relative to the Synchronisation group box, not to the page.
    Frequency = radioGroup("Frequency", QStringLiteral(" Frequency "), frequencyItems(), sync, 8, 16, 137, 57);
    External = radioGroup("External", QStringLiteral("Sync Source"), syncSourceItems(), sync, 160, 16, 145, 57);

    EnableInternalPreset = radioGroup("EnableInternalPreset", QStringLiteral(" Access Internal Preset "),
                                      internalPresetItems(), page, 8, 96, 313, 81);
    PresetOrder =
        radioGroup("PresetOrder", QStringLiteral(" Preset Order "), presetOrderItems(), page, 8, 184, 313, 57);

    QGroupBox* replace = groupBox("GroupBox2", QStringLiteral(" Replace Internal Preset "), page, 8, 248, 313, 57);
    ModifyPreset = new QCheckBox(QStringLiteral("Enabled"), replace);
    ModifyPreset->setObjectName(QStringLiteral("ModifyPreset"));
    ModifyPreset->setGeometry(8, 24, 297, 17);

    SmartCard = radioGroup("SmartCard", QStringLiteral(" Read Smart Card "), smartCardReadItems(), page, 336, 8,
                           313, 81);
    WriteSmartCard = radioGroup("WriteSmartCard", QStringLiteral(" Write Smart Card"), smartCardWriteItems(), page,
                                336, 96, 313, 81);
    MeterMode =
        radioGroup("MeterMode", QStringLiteral(" Meter Default "), meterModeItems(), page, 336, 184, 313, 57);

    QGroupBox* enter = groupBox("GroupBox1", QStringLiteral(" Enter Button "), page, 336, 248, 313, 57);
    Enter = new QCheckBox(QStringLiteral("Function Disabled, No Access to Menu"), enter);
    Enter->setObjectName(QStringLiteral("Enter"));
    Enter->setGeometry(8, 24, 297, 17);

    QGroupBox* inputs = groupBox("GroupBox10", QStringLiteral(" Input Levels "), page, 8, 312, 313, 97);
    QGroupBox* outputs = groupBox("GroupBox11", QStringLiteral(" Output Levels "), page, 336, 312, 313, 137);

    // Indexed by level n. Entries 0 and 1 go in the Input Levels box and 2 to 4 in the Output
    // Levels box, which is why rowY starts again at 16 in the second box, and why that box is 137
    // pixels high to hold three rows.
    static const char* potiNames[5] = {"DIPoti", "AIPoti", "DOPoti", "AOPoti", "HOPoti"};
    static const char* panelNames[5] = {"DIPanel", "AIPanel", "DOPanel", "AOPanel", "HOPanel"};
    static const char* initialTexts[5] = {"0dBFS => 0 dB", "15 dBu => 0 dB", "0 dB => 0dBFS ", "0 dB => 18 dBu",
                                          "0 dB => 18 dBu"};
    static const int rowY[5] = {16, 56, 16, 56, 96};
    for (int n = 0; n < 5; ++n) {
        QGroupBox* box = n < 2 ? inputs : outputs;
        // The caption runs from x 16 to the knob's left edge at 88 and shrinks to fit there.
        fittedLabel(levelCaption(n), box, 16, rowY[n] + 7, 88);
        Poti[n] = new TPoti(box);
        Poti[n]->setObjectName(QString::fromLatin1(potiNames[n]));
        Poti[n]->setGeometry(88, rowY[n], 30, 30);
        Poti[n]->setMin(levelMin(n));
        Poti[n]->setResolution(5);
        Poti[n]->setPotEnabled(1);
        access::rename(Poti[n], levelCaption(n));
        Panel[n] = new QLabel(QString::fromLatin1(initialTexts[n]), box);
        Panel[n]->setObjectName(QString::fromLatin1(panelNames[n]));
        Panel[n]->setGeometry(128, rowY[n] + 3, 169, 25);
        Panel[n]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panel[n]->setAlignment(Qt::AlignCenter);
        // n is captured by value, so each knob updates only its own panel and accessible value.
        connect(Poti[n], &TValueControl::OnChange, this, [this, n] { potiChanged(n); });
        // The layout's 100 is only a placeholder: each knob runs from its Min up to 0.
        Poti[n]->setMax(0);
        // Gives the knob an accessible value from the start: the panel's initial text and the
        // knob's current position and range.
        access::setValue(Poti[n], Panel[n]->text(), Poti[n]->Position(), Poti[n]->Min(), Poti[n]->Max());
    }
}

void TMainForm::buildControlLogicPage()
{
    QWidget* page = TabSheet2;
    // Four rows, 24 pixels apart, shared by both trigger boxes on this page.
    static const int rowY[4] = {48, 72, 96, 120};

    QGroupBox* outputs = groupBox("GroupBox7", QStringLiteral(" Trigger Outputs "), page, 8, 8, 337, 169);
    label(QStringLiteral("Trigger"), outputs, 72, 24);
    label(QStringLiteral("Action"), outputs, 232, 24);
    for (int n = 0; n < 4; ++n) {
        label(QStringLiteral("Output-%1").arg(n + 1), outputs, 16, rowY[n] + 2);
        TriggerOut[n] =
            comboBox(QStringLiteral("TriggerOut%1").arg(n + 1), triggerSourceItems(), outputs, 72, rowY[n], 145);
        Action[n] = comboBox(QStringLiteral("Action%1").arg(n + 1), actionItems(), outputs, 224, rowY[n], 106);
        // The row and column captions are separate labels: a screen reader needs both here.
        TriggerOut[n]->setAccessibleName(QStringLiteral("Output-%1 Trigger").arg(n + 1));
        Action[n]->setAccessibleName(QStringLiteral("Output-%1 Action").arg(n + 1));
    }

    QGroupBox* inputs = groupBox("GroupBox8", QStringLiteral(" Trigger Inputs "), page, 352, 8, 305, 169);
    label(QStringLiteral("Action"), inputs, 80, 24);
    for (int n = 0; n < 4; ++n) {
        label(QStringLiteral("Input-%1").arg(n + 1), inputs, 24, rowY[n] + 2);
        Input[n] = comboBox(QStringLiteral("Input%1").arg(n + 1), inputActionItems(), inputs, 80, rowY[n], 145);
        Input[n]->setAccessibleName(QStringLiteral("Input-%1 Action").arg(n + 1));
    }

    QGroupBox* pulse = groupBox("GroupBox9", QStringLiteral(" Pulse Duration "), page, 8, 192, 337, 89);
    auto* text = new QLabel(QStringLiteral("Set Pulse Length of Output Trigger to"), pulse);
    text->setWordWrap(true);
    // Two lines in 150 by 34 pixels, which leaves room for the combo box at x 168.
    text->setGeometry(8, 32, 150, 34);
    PulseWidth = comboBox(QStringLiteral("PulseWidth"), pulseWidthItems(), pulse, 168, 32, 145);
    PulseWidth->setAccessibleName(QStringLiteral("Pulse Duration"));
}

void TMainForm::potiChanged(int n)
{
    // The panel shows levelText for the knob's position, and the accessible value repeats that
    // text with the same position and range.
    Panel[n]->setText(levelText(n, Poti[n]->Position()));
    access::setValue(Poti[n], Panel[n]->text(), Poti[n]->Position(), Poti[n]->Min(), Poti[n]->Max());
}

void TMainForm::showRecord(ConfigRecord& record)
{
    // Every signal that the setters below cause is ignored by controlChanged until showing_ is
    // cleared at the end.
    showing_ = true;
    // ConfigControls turns the record into control indices. The knob levels are instead read
    // straight from the record's bytes.
    ConfigControls c;
    c.show(record);
    for (int n = 0; n < 4; ++n) {
        TriggerOut[n]->setCurrentIndex(c.triggerOut[n]);
        Action[n]->setCurrentIndex(c.action[n]);
        Input[n]->setCurrentIndex(c.input[n]);
    }
    PulseWidth->setCurrentIndex(c.pulseWidth);
    Frequency->setItemIndex(c.frequency);
    External->setItemIndex(c.external);
    EnableInternalPreset->setItemIndex(c.enableInternalPreset);
    PresetOrder->setItemIndex(c.presetOrder);
    ModifyPreset->setChecked(c.modifyPreset);
    SmartCard->setItemIndex(c.smartCard);
    WriteSmartCard->setItemIndex(c.writeSmartCard);
    MeterMode->setItemIndex(c.meterMode);
    Enter->setChecked(c.enter);
    for (int n = 0; n < 5; ++n)
        Poti[n]->setPosition(static_cast<int8_t>(record.at(ConfigRecord::LevelRefOffset + n)));
    showing_ = false;
}

void TMainForm::collectRecord(ConfigRecord& record)
{
    ConfigControls c;
    for (int n = 0; n < 4; ++n) {
        c.triggerOut[n] = TriggerOut[n]->currentIndex();
        c.action[n] = Action[n]->currentIndex();
        c.input[n] = Input[n]->currentIndex();
    }
    c.pulseWidth = PulseWidth->currentIndex();
    c.frequency = Frequency->itemIndex();
    c.external = External->itemIndex();
    c.enableInternalPreset = EnableInternalPreset->itemIndex();
    c.presetOrder = PresetOrder->itemIndex();
    c.modifyPreset = ModifyPreset->isChecked();
    c.smartCard = SmartCard->itemIndex();
    c.writeSmartCard = WriteSmartCard->itemIndex();
    c.meterMode = MeterMode->itemIndex();
    c.enter = Enter->isChecked();
    // The levels are copied as the knobs' positions, and c.collect then writes every field into
    // the record.
    for (int n = 0; n < 5; ++n)
        c.level[n] = Poti[n]->Position();
    c.collect(record);
}

void TMainForm::ShowRecord()
{
    // Goes through the model rather than calling showRecord directly.
    model_.show();
}

}  // namespace qor::config
