// TDelayForm: the delay; its commands go to the slot clicked + 3.
// Everything it edits is described by delayDef() (EditorDef).
#pragma once

#include "remote/editors/EditorForm.h"

namespace qor::editors {

class TDelayForm : public TEditorForm {
    Q_OBJECT
public:
    TDelayForm(const QString& skinFile, EditorHost& host, QWidget* parent = nullptr);
};

} // namespace qor::editors
