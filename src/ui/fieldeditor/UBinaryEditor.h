#pragma once
// The field editor of bytes cells: the hex view.
#include "ui/fieldeditor/UFieldEditor.h"

class TBinaryEditor : public TFieldEditor {
    Q_OBJECT
public:
    explicit TBinaryEditor(QWidget *window);

protected:
    TFieldEditForm *CreateEditForm(QWidget *window) override;
    TDBViewFormSelector *CreateViewFormSelector() override;
};
