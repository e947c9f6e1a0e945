// TCompForm: the compressor: ratio, threshold, make-up gain, attack and release.
// Everything it edits is described by compDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TCompForm : public TEditorForm {
    Q_OBJECT
public:
    TCompForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
