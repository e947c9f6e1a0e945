#include "config/maintenance/StarEcho.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace qor {

namespace {

class StarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ShowStarsFor(QLineEdit* edit)
{
    // The edit does not own a style set on it; as its child the style goes with it.
    auto* style = new StarStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

} // namespace qor
