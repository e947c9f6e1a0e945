#pragma once
// What the remote panel holds and plays, without a window: the preset image, which
// preset is selected and which side of it plays (A as edited, B as stored), the marks
// of unsaved changes, the edit history and the clipboard. Every change goes through
// here and reaches the unit only through the unit session; the windows (list, module
// row, name box, editors) draw what `playing()` says and redraw when `changed` tells
// them which part moved. So no view keeps a copy of the preset that could disagree
// with the unit or with another view.
#include "link/UnitSession.h"
#include "panel/PresetUndo.h"
#include "presets/PresetMarks.h"
#include "presets/PresetMemory.h"
#include "presets/PresetTransfers.h"
#include "presets/TransferUi.h"
#include "presets/UnitOperations.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>

#include <string>

namespace qor {

class PanelModel : public QObject {
    Q_OBJECT
public:
    // The parts of the panel a change touched.
    enum Part {
        List = 1,           // rows, their marks, the holder name
        Chain = 2,          // the module row of what plays
        Name = 4,           // the name box
        Editors = 8,        // open editors redraw from what plays
        CloseEditors = 16,  // open editors close: what they edit no longer plays
        Cover = 32,         // the connection cover
        Scroll = 64,        // the list's offset: which presets its rows show, the elevator
        Shown = List | Chain | Name | Editors,
    };
    // The transfers of the skin's buttons.
    enum class Transfer { LoadFromUnit, SaveToUnit, LoadFromDisk, SaveToDisk, SaveToCard };
    // Where the changed presets could be saved before the program ends.
    struct ExitOffer {
        bool unit = false;  // internal presets changed
        bool card = false;  // card presets or the holder name changed
    };
    // The answers to the question before the program ends.
    enum class ExitChoice { SaveToUnit, SaveToCard, SaveToFile, ExitWithoutSaving, Cancel };
    // Asks that question (the window's dialog): its text and where a save may go.
    using ExitQuestion = std::function<ExitChoice(const QString& text, ExitOffer offer)>;

    // Asked before SAVE TO UNIT would write the start-up placeholders over the unit's presets.
    static constexpr const char* PlaceholderSaveQuestion =
        "The presets in the list were not read from the unit: they are empty placeholders.\n"
        "SAVE TO UNIT would replace all 100 presets of the unit with them.\n\n"
        "Replace the unit's presets with the placeholders?";

    // `ui` shows the transfers' messages, file dialogs and wait bar.
    PanelModel(UnitSession& session, TransferUi& ui, QObject* parent = nullptr);

    UnitSession& session;
    PresetMemory memory;
    // Which presets differ from what was last loaded or saved.
    PresetMarks marks{memory};
    // The edits of this run, one step per gesture; a load that replaces presets clears it.
    QUndoStack undoStack;
    // Activation, keep-alive frames within transfers, and the five transfers.
    UnitOperations ops;
    PresetTransfers transfers{ops};

    // An action runs or a transaction waits: presses, keys and knobs are refused.
    bool busy() const { return !SessionToken::available(session.comm); }

    // The selected preset's record; -1 when none is selected.
    int selected() const { return memory.currentPreset; }
    // The selected preset as edited (A); null when none is selected.
    PresetRecord* current();
    // What the unit plays of the selected preset: A, or while comparing the record as last
    // loaded or saved (B). Every view draws this one.
    const PresetRecord* playing() const;
    bool comparing() const { return comparing_; }
    // The name box's title of what plays ("Preset 5: "NAME"", prefixed "B: stored  " while
    // B plays); empty when nothing is selected.
    QString title() const;

    // The start-up image: every record default, named after its place in the list, nothing
    // selected. These are placeholders, not the unit's presets, until a load or a save.
    void startWithPlaceholders();

    // ---- what the list and the module row say plays ----
    // The record the unit reported playing when the line came (back); -1 when it was not
    // asked yet or named no preset.
    int unitReportedRecord() const;
    // The record that plays as far as the panel knows: the selected one, or before any
    // selection the one the unit reported; -1 when none is known.
    int playingRecord() const;
    // Whether the module in `slot` of `rec` is switched on; false for an empty slot and
    // for the input, which has no switch.
    static bool moduleOn(const PresetRecord& rec, int slot);

    // ---- the list's scrolling: it never selects or sends anything ----
    // The internal preset the list's first row shows, counted from 0 (0..presetlist::MaxOffset).
    int listOffset() const { return memory.listOffset; }
    // Scrolls the list to `offset`, held within its ends.
    void scrollTo(int offset);
    // Scrolls by rows, negative up: a scroll button's press or a wheel's notch is one row.
    void scrollBy(int rows) { scrollTo(memory.listOffset + rows); }
    // Scrolls as little as needed to show `record` on a row (the card rows always show).
    void scrollToShow(int record);

    // ---- what the user (or a script) does ----
    // Actions join the session token of the input that called them; the caller refuses
    // input while busy(). Undo, redo and the comparison refuse by themselves, as their
    // keys reach them from the panel and from every editor.
    // Selects `record` and plays it; when the unit does not take it the selection goes
    // back, or when it took part of it nothing is selected. Nothing happens for the preset
    // already selected. 0 when selected (or already), 1 when the unit did not take it.
    // Tells `recalled` with `source`; an empty source: the caller tells it itself (a
    // scripted request, logged once by its dispatcher).
    int select(int record, const QString& source);
    // Why a recall asked from outside the panel (a script through the control socket) is
    // refused now: no unit, or only the start-up placeholders in the list (playing one would
    // put a default preset on air under the number asked for). Empty when it may run.
    QString recallRefusal() const;
    // Such a recall: scrolls preset `displayIndex` (0..99 internal, 100..102 card A..C) into
    // view and plays it, as a click on its row. True when the unit took it; `answer` tells
    // what plays now, or why it did not.
    bool recall(int displayIndex, QString* answer);

    // Moves the module in `from` to `to` in the selected preset and plays the result.
    bool moveModule(int from, int to);
    // Switches the module in `slot` on or off, from the module row or its editor's switch;
    // false for a module without a switch.
    bool switchModule(int slot);
    // Renames the selected preset (cut to the record's length).
    void rename(const std::string& name);
    void setHolderName(const std::string& name);
    void copy(int record);
    bool clipboardFull() const { return clipboardFull_; }
    const PresetRecord& clipboard() const { return clipboard_; }
    // Puts the copied preset in `record`; plays it when `record` is selected.
    bool paste(int record);
    // An editor's change of one word of the selected preset as edited (index as
    // PresetRecord::setWord). The editor draws it itself, sends it below and records its
    // gesture as one step; nothing changes while B plays or nothing is selected.
    void setWord(int index, uint32_t word);
    // One word of the selected preset, changed by an editor: sent to the unit within
    // the session (block below 0: the input word).
    void sendWord(int block, int slot, uint32_t word);
    // Records one finished edit of `record` for undo; nothing when the record is unchanged.
    void recordEdit(int record, const PresetRecord& before, UnitNotice notice, const QString& text);
    void undo();
    void redo();
    // Switches the unit between the selected preset as edited and as stored.
    void toggleCompare();
    // Back to the edited preset; tellUnit plays it on the unit.
    void leaveCompare(bool tellUnit);
    // Runs a transfer. While B plays it goes on playing unless the selected preset was
    // loaded or stored; the edit history is dropped when presets were replaced. True when
    // it succeeded.
    bool run(Transfer transfer);
    // True while SAVE TO UNIT would write the start-up placeholders over the unit's
    // presets: the internal presets were never loaded, saved or edited.
    bool onlyPlaceholders() const;
    // SAVE TO UNIT as the panel's button does it: over placeholders only after the
    // question's Yes. True when it saved.
    bool saveToUnit();

    // ---- before the program ends ----
    // Whether ending now would drop changes: the question is asked first.
    bool exitNeedsQuestion() const { return marks.anyChanged(); }
    ExitOffer exitOffer() const;
    QString exitQuestionText() const;
    // Whether the program may end: at once when nothing changed, else after `ask`'s answer,
    // asked again after a save that covered only part of the changes. False after Cancel
    // or a failed save (which told the user itself): the program stays open.
    bool mayEnd(const ExitQuestion& ask);

    // ---- the unit ----
    // A keep-alive tick now, as the line's timer does: skipped while anything runs.
    void keepAlive();
    // Plays the selected preset as edited; 1 when the unit did not take it (the user has
    // been told, nothing is selected), else 0.
    int activate();

    // The line came or went (also called when it stays away, to redraw the cover). Gone:
    // nothing plays that the panel knows of. Back: the unit may play anything, so nothing
    // is selected and the list shows in bold what the unit reports playing.
    void followConnection(bool connected);

signals:
    // Which parts (Part flags) changed; views redraw them.
    void changed(int parts);
    // A recall ended: "recall 5 from panel click: OK ...".
    void recalled(const QString& line);

private:
    // Plays `record` for the selected preset; false when the unit left the activation
    // unfinished. Once it took part of the record, no record the panel could show plays:
    // nothing is selected then (as after a reconnect). When it took none, what played
    // before plays on, and the caller says what that is.
    bool play(const PresetRecord& record);
    // Plays the selected preset as edited after an edit: the unit played it before the
    // edit, so on any failure nothing is selected.
    bool playEdited();
    void dropSelection();
    void restoreRecord(int record, const PresetRecord& bytes, const UnitNotice& notice);
    void tellUnit(const UnitNotice& notice);

    TransferUi& ui_;
    bool comparing_ = false;
    PresetRecord clipboard_{};
    bool clipboardFull_ = false;
};

} // namespace qor
