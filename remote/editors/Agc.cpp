/*
 * Passes agcDef() to TEditorForm, which builds the whole window from it.
 */
#include "remote/editors/Agc.h"

namespace qor::editors {

TAGCForm::TAGCForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(agcDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
