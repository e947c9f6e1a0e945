// The little screen of each module image on the main window: a picture of
// what the module does (transfer curve, filter curve, echo train...).
#pragma once

#include <QPainter>
#include <QRect>

namespace mkskin {

enum class Module { Input, Sub, Phase, Agc, Eq1, Eq2, Eq3, Eq4, Dees, Comp, Expander, Delay, Reverb, Limiter };

void moduleIcon(QPainter& p, const QRect& screen, Module m, bool lit, const QColor& colour);

} // namespace mkskin
