/*
 * Renders a field's text as HTML in a browser widget whose links do not open on the desktop.
 */
#include "ui/UHtmlDBViewForm.h"

#include "platform/gui/UHtmlReader.h"
#include "ui/data/UFieldDataLink.h"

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
    layout->addWidget(WebBrowser);
    // The browser starts empty until a field is bound.
    ClearBrowser(WebBrowser);
}

QString THtmlDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Html file (*.htm;*.html)|*.htm;*.html|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void THtmlDBViewForm::BindField(TFieldDataLink *link)
{
    TDBViewForm::BindField(link);
    // An inactive link leaves the earlier page shown, and a null value loads empty HTML.
    if (link && link->Active())
        LoadHtmlToBrowser(WebBrowser, link->IsNull() ? QString() : link->AsText());
}
