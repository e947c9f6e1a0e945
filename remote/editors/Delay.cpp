#include "remote/editors/Delay.h"

namespace qor::editors {

TDelayForm::TDelayForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(delaySpec(), skinFile, host, parent)
{
}

} // namespace qor::editors
