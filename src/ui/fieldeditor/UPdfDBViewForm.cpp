/*
 * Shows a PDF field value by writing its bytes to a fixed temporary file and loading that file
 * into a multi-page viewer, with a notice line above it for values it cannot show. BindField
 * connects the link's dataChanged to showValue, so each change of the value reloads the view.
 * showValue always starts with blank, which clears the notice, closes the document and deletes the
 * temporary file. UnbindField and the destructor blank too, so the file lives only while a PDF
 * value is shown.
 */
#include "ui/fieldeditor/UPdfDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "platform/Exceptions.h"
#include "shell/USystemUtil.h"
#include "ui/fieldeditor/UBlobTypeUtil.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

// The document and the viewer are children of the form, so Qt deletes them with it.
TPdfDBViewForm::TPdfDBViewForm(QWidget *parent)
    : TDBViewForm(parent), m_document(new QPdfDocument(this)), PdfView(new QPdfView(this)),
      m_notice(new TViewNotice(this))
{
    setWindowTitle(QStringLiteral("PDF"));
    PdfView->setObjectName(QStringLiteral("PdfView"));
    PdfView->setAccessibleName(QStringLiteral("PDF"));
    PdfView->setDocument(m_document);
    PdfView->setPageMode(QPdfView::PageMode::MultiPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notice);
    layout->addWidget(PdfView);
}

TPdfDBViewForm::~TPdfDBViewForm()
{
    // Removes the temporary file when the view goes, even while a value is shown.
    blank();
}

QString TPdfDBViewForm::GetFileFilter() const
{
    // Description and pattern pairs separated by "|": PDF files first, then any file.
    return QStringLiteral("Pdf file (*.pdf)|*.pdf|All (*.*)|*.*");
}

QString TPdfDBViewForm::TempFilePath()
{
    // Not "temp.pdf": the Open With tab writes that name into the same folder
    // for a file another program may be changing, to be loaded back.
    return GetAppDataFolder() + QStringLiteral("/tessaly/pdf-view.pdf");
}

void TPdfDBViewForm::BindField(TFieldDataLink *link)
{
    // Unbinding first drops the old connection and document, so a rebind never leaves two
    // connections calling showValue.
    UnbindField();
    TDBViewForm::BindField(link);
    // A null link gets no connection; showValue then only blanks the view.
    if (link)
        m_changed = connect(link, &TFieldDataLink::dataChanged, this, &TPdfDBViewForm::showValue);
    showValue();
}

void TPdfDBViewForm::UnbindField()
{
    disconnect(m_changed);
    blank();
}

void TPdfDBViewForm::blank()
{
    m_notice->Say(QString());
    // The document is closed before its file is deleted, so the viewer no longer reads a file
    // being removed.
    m_document->close();
    QFile::remove(TempFilePath());
}

void TPdfDBViewForm::showValue()
{
    // Each call starts empty: a null, inactive or non-PDF value leaves no document and no file
    // behind.
    blank();
    TFieldDataLink *link = DataLink();
    if (!link || !link->Active() || link->IsNull())
        return;
    if (!IsPdfField(*link)) {
        m_notice->Say(QStringLiteral("Not a PDF document: it does not start with %PDF."));
        return;
    }
    const QString path = TempFilePath();
    // mkpath also succeeds when the folder already exists; only a failure to make it raises
    // EInOutError.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EInOutError(QStringLiteral("Cannot create folder ") + QFileInfo(path).absolutePath());
    // Made fresh: a file or link planted under the name was removed above,
    // and NewOnly (O_EXCL) refuses to follow one planted since.
    QFile file(path);
    const QByteArray bytes = link->AsBytes();
    // A short write or a failed flush counts as failure just like a failed open; the error carries
    // the path and Qt's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + file.errorString());
    file.close();
    const QPdfDocument::Error error = m_document->load(path);
    // A load that reports no error but yields no pages still gets a notice: an empty document
    // gives Error::None and pageCount 0, so it reads "Cannot show this PDF: it has no pages."
    if (error != QPdfDocument::Error::None || m_document->pageCount() <= 0)
        m_notice->Say(QStringLiteral("Cannot show this PDF: %1.").arg(ReasonOf(error)));
}

QString TPdfDBViewForm::ReasonOf(QPdfDocument::Error error)
{
    // DataNotYetAvailable, Unknown and any value outside the switch fall to the general reason
    // below.
    switch (error) {
    case QPdfDocument::Error::None: return QStringLiteral("it has no pages");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("it is damaged or incomplete");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("it is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("its security scheme is not supported");
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("its temporary file is gone");
    case QPdfDocument::Error::DataNotYetAvailable:
    case QPdfDocument::Error::Unknown: break;
    }
    return QStringLiteral("the PDF reader failed");
}

void RegisterPdfDBViewForm()
{
    // Each call of the factory makes a new view owned by the given parent.
    RegisterDBViewForm(ViewClass::Pdf, [](QWidget *parent) { return new TPdfDBViewForm(parent); });
}
