#pragma once

// The ten module editor windows as the main window sees them: open the editor
// of a module kind modally (the equaliser told its band first).
class RemoteEditors {
public:
    virtual ~RemoteEditors() = default;
    // False when the kind has no editor (the phase module).
    virtual bool open(int kind) = 0;
};
