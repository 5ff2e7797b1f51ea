#pragma once
// The "PDF" view of a large object: the value written to a temporary file
// (<AppData>/tessaly/temp.pdf) and shown from there; the file exists only
// while the view is bound to a PDF value.
#include "ui/UDBViewForm.h"

class QPdfDocument;
class QPdfView;

class TPdfDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TPdfDBViewForm(QWidget *parent = nullptr);
    ~TPdfDBViewForm() override;

    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;

    static QString TempFilePath();
    QPdfDocument *Document() const { return m_document; }

private:
    void showValue();
    void blank();
    QPdfDocument *m_document;
    QPdfView *PdfView;
    QMetaObject::Connection m_changed;
};

void RegisterPdfDBViewForm();
