/*
 * Builds the expander's window from expanderDef(); the base form edits everything.
 */
#include "remote/editors/Expander.h"

namespace qor::editors {

TExpanderForm::TExpanderForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(expanderDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
