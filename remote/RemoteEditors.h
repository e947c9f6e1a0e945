#pragma once

#include <memory>

class TTLQForm;

// The ten module editor windows as the main window sees them: open the editor
// of a module kind modally (the equaliser told its band first).
class RemoteEditors {
public:
    virtual ~RemoteEditors() = default;
    // False when the kind has no editor (the phase module).
    virtual bool open(int kind) = 0;
    // False when an editor's skin section is broken (the message has been shown).
    virtual bool skinOk() const = 0;
    // Redraws an open editor from its record (after an undo or redo changed it).
    virtual void refresh() = 0;
    // Closes an open editor (the preset it edits is no longer what the unit plays).
    virtual void closeAll() = 0;
};

// The ten editors, created once and hidden, in start-up order, bound to the main window.
std::unique_ptr<RemoteEditors> makeRemoteEditors(TTLQForm& main);
