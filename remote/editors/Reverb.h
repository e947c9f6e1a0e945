// TReverbForm: the reverb; its commands go to the slot clicked + 3.
// Everything it edits is described by reverbDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TReverbForm : public TEditorForm {
    Q_OBJECT
public:
    TReverbForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
