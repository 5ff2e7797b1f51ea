#include "platform/gui/UHtmlReader.h"

#include <QDesktopServices>

TSafeTextBrowser::TSafeTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // A click on a web or mail link is handed to the desktop; nothing is
    // navigated in here.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    });
}

QVariant TSafeTextBrowser::loadResource(int, const QUrl &) { return QVariant(); }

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
