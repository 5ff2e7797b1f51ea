/*
 * Builds like the string editor, but its views come from the large-object selector instead of the
 * string one.
 */
#include "ui/fieldeditor/UTessaly.h"

#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"

TTessaly::TTessaly(QWidget *window) : TFieldEditor(window)
{
    Build();
}

TFieldEditForm *TTessaly::CreateEditForm(QWidget *window)
{
    return new TCommonFieldEditForm(window);
}

TDBViewFormSelector *TTessaly::CreateViewFormSelector()
{
    return new TBlobDBViewFormSelector;
}
