#include "platform/gui/UHtmlReader.h"

#include <QDesktopServices>

TSafeTextBrowser::TSafeTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // A click on a web or mail link is handed to the desktop; nothing is
    // navigated in here.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Asked before loadResource, and before any default provider of the application.
    document()->setResourceProvider([this](const QUrl &name) { return loadResource(0, name); });
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (!m_linksOnDesktop)
            return;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    });
}

QVariant TSafeTextBrowser::loadResource(int, const QUrl &name)
{
    m_blocked.append(name);
    // Not a null variant: on a null answer the document reads a local file itself.
    return QVariant(QByteArray());
}

void TSafeTextBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType)
{
    m_blocked.append(name);
}

QString HtmlToLoad(const QString &html)
{
    const QString text = html.trimmed();
    return text.startsWith(QLatin1String("<html>")) ? text : QStringLiteral("<html>") + text;
}

void LoadHtmlToBrowser(QTextBrowser *browser, const QString &html)
{
    if (!browser)
        return;
    browser->setHtml(HtmlToLoad(html));
}

void ClearBrowser(QTextBrowser *browser)
{
    if (browser)
        browser->clear();
}
