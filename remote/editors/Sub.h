// TSubForm: the sub, the low-cut filter.
// Everything it edits is described by subDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TSubForm : public TEditorForm {
    Q_OBJECT
public:
    TSubForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
