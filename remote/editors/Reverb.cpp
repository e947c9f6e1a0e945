/*
 * Builds the reverb's window from reverbDef(); the base form edits everything.
 */
#include "remote/editors/Reverb.h"

namespace qor::editors {

TReverbForm::TReverbForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(reverbDef(), skinFile, host, parent)
{
}

} // namespace qor::editors
