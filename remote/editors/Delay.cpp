#include "remote/editors/Delay.h"

namespace qor::editors {

// Passes delayDef() to TEditorForm, which builds the whole window from it.
TDelayForm::TDelayForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(delayDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
