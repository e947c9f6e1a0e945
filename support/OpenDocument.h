// Opening a local document (the manuals) with the desktop's viewer, and the
// message to show when that fails. Shared by both programs; QtCore only.
#pragma once

#include <QString>

namespace qor {

enum class OpenStatus {
    Opened,    // the viewer took the file (or is still showing it)
    Missing,   // there is no such file
    NoViewer,  // no opener, or the opener reported that nothing can show the file
};

// Linux and other Unix desktops: runs "xdg-open FILE" (looked up on PATH) and
// waits up to waitMs for its verdict, letting the window system repaint
// meanwhile (user input waits). An opener that exits 0, or is still running
// when the wait ends (a viewer in the foreground), counts as opened; a
// missing opener or a non-zero exit means no viewer. Windows: the shell.
OpenStatus openLocalDocument(const QString& path, int waitMs = 3000);

// Why a document the viewer did not take could not be opened, judged from
// the file itself: Missing when it is not a readable file, else NoViewer.
OpenStatus whyNotOpened(const QString& path);

// The user's message for a manual that could not be opened.
QString manualOpenFailureText(OpenStatus status, const QString& path);

}  // namespace qor
