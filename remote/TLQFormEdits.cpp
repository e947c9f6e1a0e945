// The main window's side of the edit safety net: the keys of undo, redo and the A/B
// comparison, and the question before the program ends with changed presets.
#include "remote/TLQForm.h"

#include "remote/RemoteDialogs.h"

#include <QCloseEvent>
#include <QLineEdit>

using namespace qor;

// A name being typed keeps its own Ctrl+Z; the panel's steps wait until it is taken.
void TTLQForm::Undo()
{
    if (!nameEdit->isVisible())
        model.undo();
}

void TTLQForm::Redo()
{
    if (!nameEdit->isVisible())
        model.redo();
}

void TTLQForm::ToggleCompare()
{
    model.toggleCompare();
}

bool TTLQForm::confirmExit()
{
    // A save that covers only part of the changes asks again about the rest.
    while (marks.anyChanged()) {
        const PanelModel::ExitOffer o = model.exitOffer();
        RemoteDialogs::ExitOffer offer;
        offer.unit = o.unit;
        offer.card = o.card;
        // Each save reports its own failure; the program stays open after one.
        switch (dialogs_.exitQuestion(this, model.exitQuestionText(), offer)) {
        case RemoteDialogs::ExitChoice::Cancel: return false;
        case RemoteDialogs::ExitChoice::ExitWithoutSaving: return true;
        case RemoteDialogs::ExitChoice::SaveToUnit:
            if (!model.run(PanelModel::Transfer::SaveToUnit))
                return false;
            break;
        case RemoteDialogs::ExitChoice::SaveToCard:
            if (!model.run(PanelModel::Transfer::SaveToCard))
                return false;
            break;
        case RemoteDialogs::ExitChoice::SaveToFile:
            if (!model.run(PanelModel::Transfer::SaveToDisk))
                return false;
            break;
        }
    }
    return true;
}

void TTLQForm::closeEvent(QCloseEvent* e)
{
    if (!exitConfirmed_) {
        if (marks.anyChanged()) {
            // The question and its saves are an action like the exit button's: they hold the
            // token, so no keep-alive or outside request gets between a save's frames. A close
            // that comes while something else holds it is taken up when that has ended.
            SessionToken token = SessionToken::take(Comm1);
            if (!token) {
                closePending_ = true;
                e->ignore();
                return;
            }
            if (!confirmExit()) {
                e->ignore();
                return;
            }
        }
        exitConfirmed_ = true;
        emit ending();
    }
    // The program ends with its window.
    keepAlive.setOn(false);
    QWidget::closeEvent(e);
}

void TTLQForm::takeUpPendingClose()
{
    if (!closePending_ || !Comm1.idle())
        return;
    closePending_ = false;
    close();
}
