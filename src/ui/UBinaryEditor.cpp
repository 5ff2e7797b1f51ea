/*
 * A field editor for binary values: it builds itself on construction, edits in the common edit
 * form and views through the binary view selector.
 */
#include "ui/UBinaryEditor.h"

#include "ui/UCommonFieldEditForm.h"
#include "ui/UDBViewFormSelector.h"

TBinaryEditor::TBinaryEditor(QWidget *window) : TFieldEditor(window)
{
    Build();
}

TFieldEditForm *TBinaryEditor::CreateEditForm(QWidget *window)
{
    return new TCommonFieldEditForm(window);
}

TDBViewFormSelector *TBinaryEditor::CreateViewFormSelector()
{
    return new TBinaryDBViewFormSelector;
}
