/*
 * Builds the limiter's window from limDef(); the base form does the rest.
 */
#include "remote/editors/Lim.h"

namespace qor::editors {

TLimForm::TLimForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(limDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
