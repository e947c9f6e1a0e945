#pragma once
// Words a user can act on when a serial device will not open. Qt reports a device the user
// may not use and a device another program holds alike ("Permission error while locking the
// device"), though the remedies differ: join the device's group, or close the other program.

#include <QString>

enum class OpenRefusal { NoPermission, InUse };

// Tells the two apart by opening the device without any lock: refused for lack of rights,
// or open (so only the lock or the other program's exclusive hold stood in the way).
OpenRefusal diagnoseRefusal(const QString& device);

// "No permission to open /dev/ttyUSB0. Add your user to the group dialout ..."; the group is
// the device's own.
QString noPermissionText(const QString& device);
QString inUseText(const QString& device);
