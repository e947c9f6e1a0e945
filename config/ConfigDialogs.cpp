/*
 * Implements the dialog interface with real Qt modal boxes: pickers for .tlq files, Yes/No and
 * Save/Discard/Cancel questions, error and information boxes, and opening a document in the
 * system's viewer. Each call runs its own modal loop and returns only once the user has answered.
 * An empty string from either file dialog stands for Cancel.
 */
#include "config/ConfigDialogs.h"
#include "link/UnitTexts.h"

#include "support/FileDialogFolder.h"
#include "support/OpenDocument.h"

#include <QFileDialog>
#include <QMessageBox>

namespace qor::config {

QString WidgetDialogs::openFileName(QWidget* parent)
{
    // The dialog starts in fileDialogFolder() and lists only *.tlq files.
    QFileDialog d(parent, QString(), fileDialogFolder(), QStringLiteral("REZiredov File (*.tlq)"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setOption(QFileDialog::ReadOnly, false);
    // Preselects the name "tlq" in the dialog's name field.
    d.selectFile(QStringLiteral("tlq"));
    // An accepted dialog with no selection also counts as Cancel, so callers only need to test for
    // an empty string.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

QString WidgetDialogs::saveFileName(QWidget* parent)
{
    QFileDialog d(parent, QString(), fileDialogFolder(), QStringLiteral("REZorerove-File (*.tlq)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // The suffix is added only when the typed name has none, so "setup" becomes "setup.tlq".
    d.setDefaultSuffix(QStringLiteral("tlq"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

bool WidgetDialogs::askYesNo(QWidget* parent, const QString& text, const QString& caption)
{
    // No is the default button, and any result other than Yes returns false, including closing the
    // box.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void WidgetDialogs::stop(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
}

void WidgetDialogs::inform(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

ConfigDialogs::SaveChanges WidgetDialogs::askSaveChanges(QWidget* parent)
{
    const auto b = QMessageBox::question(parent, unittext::configCaption(), QString::fromLatin1(SaveChangesText),
                                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                         QMessageBox::Save);
    // Every answer other than Save or Discard maps to Cancel, so edits are kept when the box is
    // closed.
    return b == QMessageBox::Save ? SaveChanges::Save : b == QMessageBox::Discard ? SaveChanges::Discard
                                                                                   : SaveChanges::Cancel;
}

bool WidgetDialogs::openDocument(const QString& path)
{
    // Only the Opened status counts as success; every other status becomes false.
    return qor::openLocalDocument(path) == qor::OpenStatus::Opened;
}

}  // namespace qor::config
