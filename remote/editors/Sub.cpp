/*
 * Builds the sub's window from subDef(); the base form does the rest.
 */
#include "remote/editors/Sub.h"

namespace qor::editors {

TSubForm::TSubForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(subDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
