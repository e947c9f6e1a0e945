#pragma once
// Words a user can act on when a serial device will not open. Qt reports a device the user
// may not use and a device another program holds alike ("Permission error while locking the
// device"), though the remedies differ: join the device's group, or close the other program.

#include <QString>

enum class OpenRefusal { NoPermission, InUse, Unavailable };

// Tells them apart by opening the device without any lock: refused for lack of rights, open
// (so only the lock or the other program's exclusive hold stood in the way), or failing for
// another reason (no such device, a pseudo-terminal whose other end has gone, an I/O error):
// only a device this check could open is "in use".
OpenRefusal diagnoseRefusal(const QString& device);

// The words for the refusal diagnoseRefusal finds: the group to join, the program to close,
// or the error and the path that was tried.
QString refusalText(const QString& device);

// "No permission to open /dev/ttyUSB0. Add your user to the group dialout ..."; the group is
// the device's own.
QString noPermissionText(const QString& device);
// The device is in use: said only when it can in fact be opened; otherwise the text of what
// is really wrong with it (refusalText).
QString inUseText(const QString& device);
