#include "gui/UHtmlReader.h"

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

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':';
}

// Elements that never hold others, or whose end tag is often left out.
template <class View>
bool IsFlatElement(View name)
{
    static const char *const names[] = {"area",  "base",     "br",    "col",    "embed", "hr",     "img",   "input",
                                        "link",  "meta",     "param", "source", "track", "wbr",    "p",     "li",
                                        "td",    "th",       "tr",    "dt",     "dd",    "option", "thead", "tbody",
                                        "tfoot", "colgroup", "html",  "head",   "body"};
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace {

// One scan for both forms of a value: decoded text, or UTF-8 bytes measured
// before (and instead of) decoding them.
template <class View>
THtmlShape Measure(View html)
{
    THtmlShape shape;
    int depth = 0;
    const qsizetype n = html.size();
    const auto at = [&](qsizetype i) { return QChar(html[i]); };
    for (qsizetype i = html.indexOf(u'<'); i >= 0 && i + 1 < n; i = html.indexOf(u'<', i + 1)) {
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        const bool closing = at(i + 1) == u'/';
        qsizetype start = i + (closing ? 2 : 1);
        qsizetype end = start;
        while (end < n && (IsNameChar(at(end)) || at(end).unicode() >= 0x80))
            ++end;
        if (end == start)
            continue;
        const auto name = html.mid(start, end - start);
        if (!closing && name.compare(QLatin1String("tr"), Qt::CaseInsensitive) == 0)
            ++shape.tableRows;
        if (IsFlatElement(name))
            continue;
        if (closing) {
            depth = qMax(0, depth - 1);
            continue;
        }
        const qsizetype close = html.indexOf(u'>', end);
        if (close > 0 && at(close - 1) == u'/')
            continue; // <x/>
        shape.depth = qMax(shape.depth, ++depth);
    }
    return shape;
}

} // namespace

THtmlShape MeasureHtml(QStringView html)
{
    return Measure(html);
}

THtmlShape MeasureHtml(QByteArrayView utf8)
{
    return Measure(QLatin1StringView(utf8.data(), utf8.size()));
}
