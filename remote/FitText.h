#pragma once
#include <QString>

class QCheckBox;
class QLabel;

namespace qor {

// The fixed dialog layouts were drawn for a narrower desktop font than most Linux
// desktops use: these shrink a control's font (never below 6 points) until its
// text fits the control's place instead of being cut off.
void fitLabelFont(QLabel* label);        // word-wrapped or single-line label, in its geometry
void fitCheckBoxFont(QCheckBox* box);    // text beside the tick, in the box's width

} // namespace qor
