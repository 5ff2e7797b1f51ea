#pragma once
// The "PDF" view of a large object: the value written to a temporary file
// (<AppData>/tessaly/pdf-view.pdf) and shown from there; the file exists only
// while the view is bound to a PDF value. A value it cannot show gets a
// notice saying why.
#include "ui/fieldeditor/UDBViewForm.h"

#include <QPdfDocument>

class QPdfView;
class TViewNotice;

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
    // Why the value is not shown; hidden while a document is.
    TViewNotice *Notice() const { return m_notice; }

private:
    void showValue();
    void blank();
    static QString ReasonOf(QPdfDocument::Error error);
    QPdfDocument *m_document;
    QPdfView *PdfView;
    TViewNotice *m_notice;
    QMetaObject::Connection m_changed;
};

void RegisterPdfDBViewForm();
