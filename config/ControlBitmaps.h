// The custom controls' bitmaps from the program's resources.
#pragma once

#include <QPixmap>

namespace qor::config {

// "BM_POTI", "LINKS", "RECHTS", "BM_SLOT", "BM_SLIDER", "BM_LEVELHOR".
QPixmap controlBitmap(const char* name);

}  // namespace qor::config
