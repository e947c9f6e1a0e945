// TDeesForm: the de-esser: frequency, ratio and range.
// Everything it edits is described by deesDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TDeesForm : public TEditorForm {
    Q_OBJECT
public:
    TDeesForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
