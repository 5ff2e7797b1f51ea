#pragma once
// The hex view of a bytes field: a null value shows no bytes, and no bytes
// write a null value. A fixed-length bytes field is edited in overwrite mode
// only, so its length never changes.
#include "ui/fieldeditor/UHexDBViewForm.h"

class TBinaryHexDBViewForm : public THexDBViewForm {
    Q_OBJECT
public:
    using THexDBViewForm::THexDBViewForm;
    void BindField(TFieldDataLink *link) override;
    // An empty file gives a null value.
    void LoadFieldFromFile() override;

protected:
    QByteArray ValueBytes(TFieldDataLink *link) const override;
    void WriteBytes(TFieldDataLink *link, const QByteArray &bytes) override;
};
