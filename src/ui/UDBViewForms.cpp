/*
 * Registers every field view form class, each with its factory, under its view class name.
 */
#include "ui/UDBViewForms.h"

#include "ui/UDBViewFormSelector.h"
#include "ui/UExtDBViewForm.h"
#include "ui/UHexDBViewForm.h"
#include "ui/UHtmlDBViewForm.h"
#include "ui/UImageDBViewForm.h"
#include "ui/UJsonDBViewForm.h"
#include "ui/UMemoDBViewForm.h"
#include "ui/UPdfDBViewForm.h"
#include "ui/URichDBViewForm.h"
#include "ui/UXmlDBViewForm.h"

void RegisterDBViewForms()
{
    // The static initialiser runs the registrations once, on the first call, so repeated calls
    // never register twice. Later calls only pass the finished flag.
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
