#pragma once
// A program told to end (a signal) while a dialog waits for the user: the dialog is answered
// as its Cancel or Escape would, so the action that asked ends and nothing hangs on it.
#include <QApplication>
#include <QDialog>
#include <QWidget>

inline void dismissModalQuestion()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
}
