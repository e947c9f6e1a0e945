// What the configuration operations need from the window besides a job's
// progress, cancel and error box (JobUi): file dialogs, the Yes/No question and
// the record's controls. The window implements it with widgets; tests and
// qorctl with ModelConfigUi.
#pragma once

#include "config/ConfigControls.h"
#include "config/ConfigRecord.h"
#include "link/JobUi.h"
#include "link/UnitTexts.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qor::config {

inline constexpr const char* SaveChangesText = "Save changes?";

class ConfigUi : public JobUi {
public:
    // File dialogs; an empty name means Cancel.
    virtual QString askOpenFileName() = 0;
    virtual QString askSaveFileName() = 0;
    // Yes/No question box; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& caption) = 0;
    // "Save changes?" (caption "REZorerove") before edits not saved to a file
    // would be set aside.
    enum class SaveChanges { Save, Discard, Cancel };
    virtual SaveChanges askSaveChanges() = 0;

    // ShowRecord / CollectRecord.
    virtual void showRecord(ConfigRecord& record) = 0;
    virtual void collectRecord(ConfigRecord& record) = 0;

    // The window's title: the file name, marked "*" while edited.
    virtual void titleChanged(const QString& /*title*/) {}
};

// A window without widgets: the controls are a ConfigControls model, the
// dialogs answer from fields and every box is recorded.
class ModelConfigUi : public ConfigUi {
public:
    struct Box {
        QString text;
        QString caption;
        bool question = false;
    };

    ConfigControls controls;
    QString openFileName;
    QString saveFileName;
    bool answerYes = true;
    // Answers to "Save changes?", in turn; Discard when none are left.
    QList<SaveChanges> saveChanges;
    QStringList progressTexts;
    QList<int> progressPositions;
    bool progressVisible = false;
    QList<Box> boxes;
    QString title;
    QStringList confirmations;
    // Asked while the unit is waited for; true stands for a pressed Cancel.
    std::function<bool()> cancel;
    bool cancellable = false;
    int saveDialogs = 0;
    int openDialogs = 0;

    QString askOpenFileName() override { ++openDialogs; return openFileName; }
    QString askSaveFileName() override { ++saveDialogs; return saveFileName; }
    bool askYesNo(const QString& text, const QString& caption) override
    {
        boxes.push_back({text, caption, true});
        return answerYes;
    }
    void stop(const QString& text, const QString& caption) override { boxes.push_back({text, caption, false}); }
    SaveChanges askSaveChanges() override
    {
        boxes.push_back({QString::fromLatin1(SaveChangesText), unittext::configCaption(), true});
        return saveChanges.isEmpty() ? SaveChanges::Discard : saveChanges.takeFirst();
    }
    void progressShow(const QString& text, int maximum) override
    {
        Q_UNUSED(maximum);
        progressTexts.push_back(text);
        progressVisible = true;
    }
    void progressPosition(int position) override { progressPositions.push_back(position); }
    void progressHide() override { progressVisible = false; }
    void progressCancellable(bool on) override { cancellable = on; }
    bool cancelRequested() override { return cancellable && cancel && cancel(); }
    void confirm(const QString& text) override { confirmations.push_back(text); }
    void showRecord(ConfigRecord& record) override { controls.show(record); }
    void collectRecord(ConfigRecord& record) override { controls.collect(record); }
    void titleChanged(const QString& t) override { title = t; }
};

}  // namespace qor::config
