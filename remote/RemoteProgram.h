#pragma once
// The remote program's start-up: the main window from the skin, the other windows
// once and hidden, the port search, the About window. Used by main() and by the
// window tests, which replace the dialogs and may replace the search window.

#include <QStringList>

#include <memory>

class PanelControl;
class RemoteDialogs;
class RemoteEditors;
class SearchUi;
class TAboutBox;
class TSearchForm;
class TTLQForm;
class TWarnOkForm;
class TWarnYesNoForm;

class RemoteProgram {
public:
    enum class Start { Ready, BrokenSkin, UserEnded };

    // skinFile is resolved against the working directory at once.
    explicit RemoteProgram(RemoteDialogs& dialogs, const QString& skinFile = "qor.ini");
    ~RemoteProgram();

    // Builds every window and runs the port search with the program's arguments
    // (without the program name). searchUi replaces TSearchForm's log and question.
    Start start(const QStringList& args, SearchUi* searchUi = nullptr);

    TTLQForm* mainWindow() const { return main_.get(); }
    TSearchForm* searchForm() const { return search_.get(); }
    TWarnOkForm* warnOkForm() const { return warnOk_.get(); }
    TWarnYesNoForm* warnYesNoForm() const { return warnYesNo_.get(); }
    TAboutBox* aboutBox() const { return about_.get(); }
    RemoteEditors* editors() const { return editors_.get(); }
    // The local control socket of the port the panel holds.
    PanelControl* control() const { return control_.get(); }

private:
    RemoteDialogs& dialogs_;
    QString skinFile_;
    std::unique_ptr<TTLQForm> main_;
    std::unique_ptr<RemoteEditors> editors_;
    std::unique_ptr<TSearchForm> search_;
    std::unique_ptr<TWarnYesNoForm> warnYesNo_;
    std::unique_ptr<TWarnOkForm> warnOk_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<PanelControl> control_;
};
