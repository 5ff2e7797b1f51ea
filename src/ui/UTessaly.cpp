/*
 * Matches the string editor except that its view-form selector is a new TBlobDBViewFormSelector.
 */
#include "ui/UTessaly.h"

#include "ui/UCommonFieldEditForm.h"
#include "ui/UDBViewFormSelector.h"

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
