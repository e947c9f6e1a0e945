// TAGCForm: the automatic gain control; pots 1 and 2 snap to the grid of their values.
// Everything it edits is described by agcDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TAGCForm : public TEditorForm {
    Q_OBJECT
public:
    TAGCForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

using TAgcForm = TAGCForm;

} // namespace qor::editors
