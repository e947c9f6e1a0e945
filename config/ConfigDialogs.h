// The modal boxes and file dialogs of the configuration program, behind an
// interface so window tests can answer them without a modal loop.
#pragma once

#include "config/ConfigUi.h"

#include <QString>

class QWidget;

namespace qor::config {

class ConfigDialogs {
public:
    virtual ~ConfigDialogs() = default;
    // "REZiredov File|*.tlq", initial "tlq"; existing files only. Empty = Cancel.
    virtual QString openFileName(QWidget* parent) = 0;
    // "REZorerove-File|*.tlq", default extension "tlq", asks before overwriting.
    virtual QString saveFileName(QWidget* parent) = 0;
    virtual bool askYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
    virtual void stop(QWidget* parent, const QString& text, const QString& caption) = 0;
    virtual void inform(QWidget* parent, const QString& text, const QString& caption) = 0;
    // "Save changes?" before edits would be set aside: Save, Discard or Cancel.
    using SaveChanges = ConfigUi::SaveChanges;
    virtual SaveChanges askSaveChanges(QWidget* /*parent*/) { return SaveChanges::Discard; }
    // Opens a document with the system's viewer; false when that failed (no such
    // file, or no viewer for it).
    virtual bool openDocument(const QString& path) = 0;
};

// Real QMessageBox / QFileDialog / QDesktopServices.
class WidgetDialogs : public ConfigDialogs {
public:
    QString openFileName(QWidget* parent) override;
    QString saveFileName(QWidget* parent) override;
    bool askYesNo(QWidget* parent, const QString& text, const QString& caption) override;
    void stop(QWidget* parent, const QString& text, const QString& caption) override;
    void inform(QWidget* parent, const QString& text, const QString& caption) override;
    SaveChanges askSaveChanges(QWidget* parent) override;
    bool openDocument(const QString& path) override;
};

}  // namespace qor::config
