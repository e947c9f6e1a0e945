/*
 * Shows the real Qt boxes behind MessageBoxes, handing over caption before text as QMessageBox
 * takes them; each box blocks until OK is pressed.
 */
#include "config/maintenance/MessageBoxes.h"

#include <QMessageBox>

namespace qor {

void MessageBoxes::stop(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
}

void MessageBoxes::information(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

MessageBoxes& MessageBoxes::standard()
{
    // Created on the first call and then shared by every dialog that does not set its own boxes.
    static MessageBoxes boxes;
    return boxes;
}

} // namespace qor
