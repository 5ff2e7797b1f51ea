/*
 * Renders the field value as a page only after measuring it. Size, nesting depth and table rows
 * are checked against the class limits. A value over any limit leaves the browser empty, and the
 * notice names the first limit passed. UnbindField empties both the browser and the notice.
 */
#include "ui/fieldeditor/UHtmlDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UHtmlReader.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QVBoxLayout>

THtmlDBViewForm::THtmlDBViewForm(QWidget *parent) : TDBViewForm(parent)
{
    setWindowTitle(QStringLiteral("Html"));
    WebBrowser = new TSafeTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setAccessibleName(QStringLiteral("Html"));
    WebBrowser->SetOpenLinksOnDesktop(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = new TViewNotice(this);
    layout->addWidget(m_notice);
    layout->addWidget(WebBrowser);
    ClearBrowser(WebBrowser);
}

QString THtmlDBViewForm::GetFileFilter() const
{
    // The filter is made of description and pattern pairs separated by bars.
    return QStringLiteral("Html file (*.htm;*.html)|*.htm;*.html|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void THtmlDBViewForm::UnbindField()
{
    ClearBrowser(WebBrowser); // a closed editor holds no page
    m_notice->Say(QString());
}

void THtmlDBViewForm::BindField(TFieldDataLink *link)
{
    TDBViewForm::BindField(link);
    if (!link || !link->Active())
        return;
    // A page is built and laid out whole, in the program's only thread:
    // what would take seconds is not built at all.
    const QVariant value = link->Value();
    // Byte values are measured in bytes; other values are measured in UTF-16 characters after
    // toString. Both are compared against kMaxChars.
    const bool bytes = value.typeId() == QMetaType::QByteArray;
    // Measured before decoding: a value refused is never copied.
    const QByteArray utf8 = bytes ? value.toByteArray() : QByteArray();
    const QString text = bytes ? QString() : value.toString();
    const qsizetype size = bytes ? utf8.size() : text.size();
    // Over the size limit MeasureHtml is skipped and an empty shape is used, so nothing that large
    // is parsed.
    const THtmlShape shape = size > kMaxChars ? THtmlShape() : bytes ? MeasureHtml(utf8) : MeasureHtml(text);
    QString notice;
    // The checks run size, then depth, then rows, and only the first limit passed is named. For
    // example, a 2,000,000-byte value exceeds 1,048,576, so the notice says over 1 MB whatever its
    // depth.
    if (size > kMaxChars)
        notice = QStringLiteral("Too large to show as a page (over %1 MB). The Text and Hex views show it.")
                     .arg(kMaxChars / (1024 * 1024));
    else if (shape.depth > kMaxDepth)
        notice = QStringLiteral("Nested too deeply to show as a page (over %1 levels). The Text and Hex views show it.")
                     .arg(kMaxDepth);
    else if (shape.tableRows > kMaxTableRows)
        notice = QStringLiteral("Too many table rows to show as a page (over %1). The Text and Hex views show it.")
                     .arg(kMaxTableRows);
    m_notice->Say(notice);
    if (notice.isEmpty())
        LoadHtmlToBrowser(WebBrowser, bytes ? QString::fromUtf8(utf8) : text);
    else
        ClearBrowser(WebBrowser);
}
