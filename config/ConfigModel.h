// The configuration program without its window: the held record and its file
// (ConfigDocument), the record as last loaded or saved, whether the controls
// hold edits since, the title with its mark, the transfers to and from the
// unit and the chip card, and the question asked before edits are set aside.
// The window draws it, answers its questions through ConfigUi and tells it
// when a control changed.
#pragma once

#include "config/ConfigDocument.h"
#include "config/ConfigRecord.h"
#include "config/ConfigTransfers.h"
#include "config/ConfigUi.h"

#include <QObject>
#include <QString>

class TComm;

namespace qor::config {

class ConfigModel : public QObject {
    Q_OBJECT
public:
    enum class Transfer { LoadFromUnit, SaveToUnit, LoadFromChipCard, SaveToChipCard };

    ConfigModel(TComm& comm, ConfigUi& ui, QObject* parent = nullptr);

    ConfigDocument document;
    ConfigTransfers transfers;

    ConfigRecord& record() { return document.record; }
    // What the controls collect differs from what was last loaded or saved
    // to a file. A save to the unit or the card leaves this as it was.
    bool modified();
    // "REZorerove - Configuration - " and the file name, "*" while modified;
    // empty until the first configuration was set up.
    QString title();

    // What the controls show now counts as unedited (the window calls it once
    // its controls exist).
    void markUnmodified();
    // The configuration the program starts with: New without a question.
    void startUp();

    // File menu. New and Open first ask about edits (maySetAsideEdits).
    // Each returns true when it went through.
    bool newConfiguration();
    bool open();
    bool save();
    bool saveAs();
    // Unit menu: runs the transfer while holding the session token; nothing
    // happens while another action holds it. A load first asks about edits.
    bool run(Transfer transfer);

    // Shows the held record as it stands, as a load does: no edits since.
    void show();
    // A control changed; the title's mark follows.
    void edited();
    // "Save changes?" when there are edits: true to go on (saved or
    // discarded), false when cancelled or the save did not go through, so the
    // edits must stay. Also asked before the program ends.
    bool maySetAsideEdits();

signals:
    // A transfer took the session token (true) or gave it back (false).
    void transferRunning(bool running);

private:
    void refreshTitle();

    TComm& comm_;
    ConfigUi& ui_;
    ConfigRecord baseline_;
    // The title the window was given last; none before the first file name.
    QString shownTitle_;
    bool titled_ = false;
};

}  // namespace qor::config
