/*
 * The string-cell field editor: it builds the common edit form and takes its views from the string
 * view selector.
 */
#include "ui/fieldeditor/UStringEditor.h"

#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"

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
