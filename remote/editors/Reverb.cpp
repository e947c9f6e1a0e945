#include "remote/editors/Reverb.h"

namespace qor::editors {

TReverbForm::TReverbForm(const QString& skinFile, EditorHost& host, QWidget* parent)
    : TEditorForm(reverbSpec(), skinFile, host, parent)
{
}

} // namespace qor::editors
