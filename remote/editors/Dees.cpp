/*
 * Passes deesDef() to TEditorForm, which builds the whole window from it.
 */
#include "remote/editors/Dees.h"

namespace qor::editors {

TDeesForm::TDeesForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(deesDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
