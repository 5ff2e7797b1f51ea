#pragma once
// The field editor of string cells: text and hex views.
#include "ui/fieldeditor/UFieldEditor.h"

class TStringEditor : public TFieldEditor {
    Q_OBJECT
public:
    explicit TStringEditor(QWidget *window);

protected:
    TFieldEditForm *CreateEditForm(QWidget *window) override;
    TDBViewFormSelector *CreateViewFormSelector() override;
};
