/*
 * Field editor for bytes cells. Its window is a TCommonFieldEditForm, and a
 * TBinaryDBViewFormSelector picks its views; Build runs in the constructor.
 */
#include "ui/fieldeditor/UBinaryEditor.h"

#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"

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
