/*
 * Passes compDef() to TEditorForm, which builds the whole window from it.
 */
#include "remote/editors/Comp.h"

namespace qor::editors {

TCompForm::TCompForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(compDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
