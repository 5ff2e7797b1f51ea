#include "ui/UDBViewForms.h"

#include "ui/UDBViewFormSelector.h"
#include "ui/UHexDBViewForm.h"
#include "ui/UHtmlDBViewForm.h"
#include "ui/UJsonDBViewForm.h"
#include "ui/UMemoDBViewForm.h"

void RegisterDBViewForms()
{
    static const bool done = [] {
        RegisterHexDBViewForms();
        RegisterDBViewForm(ViewClass::Memo, [](QWidget *parent) { return new TMemoDBViewForm(parent); });
        RegisterDBViewForm(ViewClass::Html, [](QWidget *parent) { return new THtmlDBViewForm(parent); });
        RegisterDBViewForm(ViewClass::Json, [](QWidget *parent) { return new TJsonDBViewForm(parent); });
        return true;
    }();
    Q_UNUSED(done)
}
