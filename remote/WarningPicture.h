#pragma once
#include <QPixmap>

namespace qor {

// The 100 x 90 warning picture of the two warning windows, drawn by the program
// in a few flat colours so that no artwork file is needed.
QPixmap warningPicture();

// The 32 x 32 program icon of the About window and the task bar.
QPixmap programIcon();

} // namespace qor
