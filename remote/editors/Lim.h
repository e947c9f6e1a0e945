// TLimForm: the limiter; its commands go to the slot clicked + 3.
// Everything it edits is described by limDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TLimForm : public TEditorForm {
    Q_OBJECT
public:
    TLimForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
