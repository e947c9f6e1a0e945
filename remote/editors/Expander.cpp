#include "remote/editors/Expander.h"

namespace qor::editors {

TExpanderForm::TExpanderForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(expanderSpec(), skinFile, host, parent)
{
}

} // namespace qor::editors
