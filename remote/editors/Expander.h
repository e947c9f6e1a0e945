// TExpanderForm: the expander, laid out like the compressor.
// Everything it edits is described by expanderDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TExpanderForm : public TEditorForm {
    Q_OBJECT
public:
    TExpanderForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
