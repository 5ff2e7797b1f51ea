/*
 * Puts a TSafeTextBrowser edge to edge in a dialog. LoadHtml clears it and loads the given HTML.
 * ShowHtmlWindow does this on a stack dialog and blocks until it closes.
 */
#include "ui/dialogs/UWebBrowserForm.h"

#include "gui/UHtmlReader.h"

#include <QVBoxLayout>

TWebBrowserForm::TWebBrowserForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WebBrowserForm"));
    setWindowTitle(QStringLiteral("Web Browser"));
    WebBrowser = new TSafeTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setAccessibleName(QStringLiteral("Web Browser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser);
    resize(584, 362);
}

void TWebBrowserForm::LoadHtml(const QString &html)
{
    // The browser is cleared before each load, since LoadHtml may be called more than once on the
    // same form.
    ClearBrowser(WebBrowser);
    LoadHtmlToBrowser(WebBrowser, html);
    WebBrowser->update();
}

void ShowHtmlWindow(const QString &html, bool maximize)
{
    TWebBrowserForm form;
    form.LoadHtml(html);
    if (maximize)
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
    form.exec();
}
