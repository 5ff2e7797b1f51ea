/*
 * Fills the view registry that CreateDBViewForm reads, so the selectors can build each tab from a
 * class name. It must run before any selector's AddForms, because a class with no registration
 * makes AddForm hide that view's tab.
 */
#include "ui/fieldeditor/UDBViewFormRegistry.h"

#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UExtDBViewForm.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UHtmlDBViewForm.h"
#include "ui/fieldeditor/UImageDBViewForm.h"
#include "ui/fieldeditor/UJsonDBViewForm.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UPdfDBViewForm.h"
#include "ui/fieldeditor/URichDBViewForm.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

void RegisterDBViewForms()
{
    // A function-local static is initialised only once, even across threads, so a second call
    // registers nothing.
    static const bool done = [] {
        RegisterHexDBViewForms();
        RegisterDBViewForm(ViewClass::Memo, [](QWidget *parent) { return new TMemoDBViewForm(parent); });
        RegisterDBViewForm(ViewClass::Html, [](QWidget *parent) { return new THtmlDBViewForm(parent); });
        RegisterDBViewForm(ViewClass::Json, [](QWidget *parent) { return new TJsonDBViewForm(parent); });
        RegisterRichDBViewForm();
        RegisterImageDBViewForm();
        RegisterPdfDBViewForm();
        RegisterXmlDBViewForm();
        RegisterExtDBViewForm();
        return true;
    }();
    Q_UNUSED(done)
}
