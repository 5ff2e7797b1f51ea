#pragma once
// The JSON view: the field's bytes as 8-bit text, read-only and highlighted.
// A large value shows its start and very long lines broken, with a notice.
#include "ui/fieldeditor/UDBViewForm.h"

class QPlainTextEdit;
class TViewNotice;

class TJsonDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TJsonDBViewForm(QWidget *parent = nullptr);
    QPlainTextEdit *edtFileContent;
    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    TViewNotice *Notice() const { return m_notice; }

private:
    TViewNotice *m_notice;
};
