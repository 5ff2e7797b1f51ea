#include "ui/UDBViewForms.h"

#include "ui/UHexDBViewForm.h"

void RegisterDBViewForms()
{
    static const bool done = [] {
        RegisterHexDBViewForms();
        return true;
    }();
    Q_UNUSED(done)
}
