#pragma once
// Paths typed into a box rather than chosen in a dialog: a leading "~" stands for the
// user's home folder, as in a shell. "~user" and a "~" further on stay as typed.
#include <QString>

namespace qor {

QString ExpandHome(const QString& typed);

} // namespace qor
