#pragma once
// What the preset transfers ask of a window. The remote panel and qorctl implement it;
// tests record every call.
#include <QString>

namespace qor {

class TransferUi {
public:
    enum class Icon { Error, Warning, Information, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };
    enum class FileDialog { Open, Save };

    virtual ~TransferUi() = default;

    // Modal message box. Unit and file problems always carry the caption "QOR".
    virtual Answer MessageBox(const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
    // Open or save dialog with the three preset filters (PresetFileFilter), default extension
    // "qor"; the save dialog asks before overwriting. `filter` is 1..3 in and out.
    // False when cancelled.
    virtual bool ChooseFile(FileDialog kind, QString& path, int& filter) = 0;
    // Wait bar at step of total; step 0 empties it.
    virtual void ShowWaitbar(int step, int total) = 0;
    // Hourglass cursor on or off.
    virtual void SetHourglass(bool on) = 0;
    virtual void ShowPresetList() = 0;
    // The window's module row.
    virtual void ShowModuleChain() = 0;
    // Elevator of the preset list after listOffset changed.
    virtual void PlaceElevator() = 0;
    // Lets the window system deliver pending messages.
    virtual void ProcessEvents();

    // Shorthand for the one-button boxes with caption "QOR".
    void Error(const QString& text) { MessageBox(text, QStringLiteral("QOR"), Icon::Error, Buttons::Ok); }
    void Warning(const QString& text) { MessageBox(text, QStringLiteral("QOR"), Icon::Warning, Buttons::Ok); }
};

// Hourglass for the lifetime of a scope; the normal cursor returns however the scope ends.
class HourglassScope {
public:
    explicit HourglassScope(TransferUi& ui) : ui_(ui) { ui_.SetHourglass(true); }
    ~HourglassScope() { ui_.SetHourglass(false); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;

private:
    TransferUi& ui_;
};

} // namespace qor
