#pragma once
// Every window of the panel answered at once and nothing opened: messages recorded,
// file dialogs cancelled, the exit question cancelled; and a search that goes on
// without a unit.
#include "link/PortSearch.h"
#include "remote/RemoteDialogs.h"
#include "remote/editors/EditorForm.h"

#include <QApplication>
#include <QStringList>

class QuietDialogs : public RemoteDialogs {
public:
    bool message(QWidget*, const QString& caption, const QString& text, Icon, bool) override
    {
        messages << caption + "|" + text;
        return true;
    }
    bool chooseFile(QWidget*, bool, QString&, int&) override { return false; }
    bool warnOk(TWarnOkForm&) override { return false; }
    bool confirmPaste(TWarnYesNoForm&) override { return false; }
    void about(TAboutBox&) override {}
    bool openDocument(const QString&) override { return false; }
    ExitChoice exitQuestion(QWidget*, const QString&, ExitOffer) override { return ExitChoice::Cancel; }

    QStringList messages;
};

class NoUnit : public SearchUi {
public:
    void clearLog() override {}
    void addLog(const QString&) override {}
    bool askContinue() override { return true; }
};

// The module editor window of that class ("TCompForm"), shown or not.
inline qor::editors::TEditorForm* editorWindow(const char* formName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<qor::editors::TEditorForm*>(w); e && e->objectName() == formName)
            return e;
    return nullptr;
}
