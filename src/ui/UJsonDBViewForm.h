#pragma once
// The JSON view: the field's bytes as 8-bit text, read-only and highlighted.
#include "ui/UDBViewForm.h"

class QPlainTextEdit;

class TJsonDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TJsonDBViewForm(QWidget *parent = nullptr);
    QPlainTextEdit *edtFileContent;
    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
};
