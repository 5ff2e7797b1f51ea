/*
 * A field editor that builds itself in its constructor and creates the common field edit form and
 * a new TStringDBViewFormSelector on each call.
 */
#include "ui/UStringEditor.h"

#include "ui/UCommonFieldEditForm.h"
#include "ui/UDBViewFormSelector.h"

TStringEditor::TStringEditor(QWidget *window) : TFieldEditor(window)
{
    Build();
}

TFieldEditForm *TStringEditor::CreateEditForm(QWidget *window)
{
    return new TCommonFieldEditForm(window);
}

TDBViewFormSelector *TStringEditor::CreateViewFormSelector()
{
    return new TStringDBViewFormSelector;
}
