#pragma once
// The "Rich" view of a large object: the value's RTF in a text editor. The
// field is written only after a real edit, so RTF from elsewhere is never
// re-encoded by just looking at it.
#include "ui/fieldeditor/UDBViewForm.h"

class QTextEdit;

class TRichDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TRichDBViewForm(QWidget *parent = nullptr);

    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    void ApplyChanges() override;
    QTextEdit *Editor() const { return DBRichEdit; }

private:
    void showValue();
    QTextEdit *DBRichEdit;
    QMetaObject::Connection m_changed;
    bool m_bound = false;
    bool m_writing = false;
};

void RegisterRichDBViewForm();
