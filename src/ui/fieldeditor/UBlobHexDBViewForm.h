#pragma once
// The hex view of a large object: its bytes as stored.
#include "ui/fieldeditor/UHexDBViewForm.h"

class TBlobHexDBViewForm : public THexDBViewForm {
    Q_OBJECT
public:
    using THexDBViewForm::THexDBViewForm;

protected:
    QByteArray ValueBytes(TFieldDataLink *link) const override;
    void WriteBytes(TFieldDataLink *link, const QByteArray &bytes) override;
};
