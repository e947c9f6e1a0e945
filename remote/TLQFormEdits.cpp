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
        // While a transfer runs the question's saves could not start; keep the window.
        if (marks.anyChanged() && (busy() || !confirmExit())) {
            e->ignore();
            return;
        }
        exitConfirmed_ = true;
    }
    Timer1.stop();
    QWidget::closeEvent(e);
}
