#pragma once
#include <QString>

class QWidget;
class TAboutBox;
class TWarnOkForm;
class TWarnYesNoForm;

// Every modal window the main window opens goes through this interface, so
// window tests can answer them without a blocking event loop.
class RemoteDialogs {
public:
    enum class Icon { Information, Warning, Error, Stop };

    virtual ~RemoteDialogs() = default;

    // Modal message box with OK, or with Yes and No; true for OK or Yes.
    virtual bool message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                         bool yesNo = false) = 0;
    // Preset file open or save dialog with the three preset filters; filter is 1..3 in and
    // out. False when cancelled.
    virtual bool chooseFile(QWidget* parent, bool save, QString& path, int& filter) = 0;
    // Shows the warning window; true when "don't show this message again" was ticked.
    virtual bool warnOk(TWarnOkForm& form) = 0;
    // Shows the paste confirmation; true only for Yes.
    virtual bool confirmPaste(TWarnYesNoForm& form) = 0;
    virtual void about(TAboutBox& box) = 0;
    // Opens a document or address with the desktop's viewer; false when that failed
    // (no such file, or no viewer for it).
    virtual bool openDocument(const QString& pathOrUrl) = 0;
    // The question before exit with changed presets: caption "QOR", warning icon, the
    // buttons "Save to Unit" (changed internal presets), "Save to Card" (changed card
    // presets or holder name), "Save to File", "Exit without saving" and "Cancel".
    enum class ExitChoice { SaveToUnit, SaveToCard, SaveToFile, ExitWithoutSaving, Cancel };
    struct ExitOffer {
        bool unit = true;
        bool card = false;
    };
    virtual ExitChoice exitQuestion(QWidget* parent, const QString& text, ExitOffer offer) = 0;
};

// The real thing: modal Qt windows and QDesktopServices.
class QtRemoteDialogs : public RemoteDialogs {
public:
    bool message(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                 bool yesNo = false) override;
    bool chooseFile(QWidget* parent, bool save, QString& path, int& filter) override;
    bool warnOk(TWarnOkForm& form) override;
    bool confirmPaste(TWarnYesNoForm& form) override;
    void about(TAboutBox& box) override;
    bool openDocument(const QString& pathOrUrl) override;
    ExitChoice exitQuestion(QWidget* parent, const QString& text, ExitOffer offer) override;
};
