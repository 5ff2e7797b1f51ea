#include "ui/UDBViewForms.h"

#include "ui/UExtDBViewForm.h"
#include "ui/UHexDBViewForm.h"
#include "ui/UImageDBViewForm.h"
#include "ui/UPdfDBViewForm.h"
#include "ui/UXmlDBViewForm.h"
#include "ui/URichDBViewForm.h"

void RegisterDBViewForms()
{
    static const bool done = [] {
        RegisterHexDBViewForms();
        RegisterRichDBViewForm();
        RegisterImageDBViewForm();
        RegisterPdfDBViewForm();
        RegisterXmlDBViewForm();
        RegisterExtDBViewForm();
        return true;
    }();
    Q_UNUSED(done)
}
