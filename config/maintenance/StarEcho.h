#pragma once
// Password edits that show "*" for every character, whatever the desktop style's own
// password character is (most styles draw a round bullet).
class QLineEdit;

namespace qor {

void ShowStarsFor(QLineEdit* edit);

} // namespace qor
