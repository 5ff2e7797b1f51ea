#pragma once
// The hex view of a string field: its text in the locale's 8-bit encoding.
#include "ui/fieldeditor/UHexDBViewForm.h"

class TStringHexDBViewForm : public THexDBViewForm {
    Q_OBJECT
public:
    using THexDBViewForm::THexDBViewForm;
    // Through a line list: every line ended by CR LF, no signature on save;
    // a signature picks UTF-8 or UTF-16 on load.
    void SaveFieldToFile() override;
    void LoadFieldFromFile() override;
    // Bytes that are not text in that encoding are refused (EConvertError)
    // before the record is touched, not stored as replacement characters.
    void ApplyChanges() override;

protected:
    // Raises when the editor holds an edit that is not text.
    void CheckEditIsText() const;
    QByteArray ValueBytes(TFieldDataLink *link) const override;
    void WriteBytes(TFieldDataLink *link, const QByteArray &bytes) override;
};
