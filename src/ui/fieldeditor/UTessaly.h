#pragma once
// The field editor of large-object cells: every view, the tab chosen by the value.
#include "ui/fieldeditor/UFieldEditor.h"

class TTessaly : public TFieldEditor {
    Q_OBJECT
public:
    explicit TTessaly(QWidget *window);

protected:
    TFieldEditForm *CreateEditForm(QWidget *window) override;
    TDBViewFormSelector *CreateViewFormSelector() override;
};
