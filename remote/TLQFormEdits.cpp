// The main window's side of the edit safety net: the keys of undo, redo and the A/B
// comparison, the question before the program ends with changed presets, and the end
// by a signal.
#include "remote/TLQForm.h"

#include "remote/RemoteDialogs.h"
#include "support/ModalQuestion.h"

#include <QCloseEvent>
#include <QLineEdit>

#include <cstdio>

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
    return model.mayEnd([this](const QString& text, PanelModel::ExitOffer o) {
        RemoteDialogs::ExitOffer offer;
        offer.unit = o.unit;
        offer.card = o.card;
        switch (dialogs_.exitQuestion(this, text, offer)) {
        case RemoteDialogs::ExitChoice::SaveToUnit: return PanelModel::ExitChoice::SaveToUnit;
        case RemoteDialogs::ExitChoice::SaveToCard: return PanelModel::ExitChoice::SaveToCard;
        case RemoteDialogs::ExitChoice::SaveToFile: return PanelModel::ExitChoice::SaveToFile;
        case RemoteDialogs::ExitChoice::ExitWithoutSaving: return PanelModel::ExitChoice::ExitWithoutSaving;
        case RemoteDialogs::ExitChoice::Cancel: break;
        }
        return PanelModel::ExitChoice::Cancel;
    });
}

void TTLQForm::closeEvent(QCloseEvent* e)
{
    if (!exitConfirmed_) {
        if (model.exitNeedsQuestion()) {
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

void TTLQForm::endBySignal(const QString& signal, bool insist)
{
    if (!insist && !SessionToken::available(Comm1)) {
        signalPending_ = signal;
        dismissModalQuestion();
        return;
    }
    signalPending_.clear();
    if (model.exitNeedsQuestion())
        std::fprintf(stderr, "Qorremote: ended by %s: the changed presets were not saved\n", qPrintable(signal));
    exitConfirmed_ = true;
    emit ending();
    emit exitRequested();
}

void TTLQForm::takeUpPendingClose()
{
    if (!signalPending_.isEmpty() && SessionToken::available(Comm1)) {
        endBySignal(signalPending_, false);
        return;
    }
    if (!closePending_ || !SessionToken::available(Comm1))
        return;
    closePending_ = false;
    close();
}
