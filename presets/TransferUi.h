#pragma once
// What the preset transfers ask of a window. The remote panel and qorctl implement it;
// tests record every call. A job's progress and error box are JobUi's: the progress is
// the panel's wait bar (it shows no text), the error box a message box.
#include "link/JobUi.h"
#include "link/UnitTexts.h"

#include <QString>

namespace qor {

class TransferUi : public JobUi {
public:
    enum class Icon { Error, Warning, Information, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };
    enum class FileDialog { Open, Save };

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
    void processEvents() override;

    // The job's progress on the wait bar: the maximum is its total, a hidden bar an empty one.
    void progressShow(const QString& text, int maximum) override;
    void progressPosition(int position) override;
    void progressHide() override;
    // An error box with an OK button; its text stays as the last one shown.
    void stop(const QString& text, const QString& caption) final;
    // The text of the last error box since forgetStop(): what a job that failed said.
    const QString& lastStopText() const { return lastStop_; }
    void forgetStop() { lastStop_.clear(); }

    // Shorthand for the one-button boxes with caption "QOR".
    void Error(const QString& text) { stop(text, unittext::qorCaption()); }
    void Warning(const QString& text) { MessageBox(text, unittext::qorCaption(), Icon::Warning, Buttons::Ok); }

private:
    int waitbarTotal_ = 100;
    QString lastStop_;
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
