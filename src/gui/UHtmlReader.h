#pragma once
// HTML shown in the program: a text browser that loads nothing from outside
// (no network, no files, no scripts) and navigates nowhere; web and mail
// links go to the desktop's browser when clicked, unless that is turned off.
#include <QList>
#include <QTextBrowser>
#include <QUrl>

class TSafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TSafeTextBrowser(QWidget *parent = nullptr);
    // Every resource (image, style sheet) is refused.
    QVariant loadResource(int type, const QUrl &name) override;
    // What the page asked for and did not get.
    QList<QUrl> BlockedResources() const { return m_blocked; }
    // False: a click on a link does nothing at all (content from a database).
    void SetOpenLinksOnDesktop(bool open) { m_linksOnDesktop = open; }

protected:
    // Navigation (setSource, back/forward) opens nothing.
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

private:
    QList<QUrl> m_blocked;
    bool m_linksOnDesktop = true;
};

// The text, trimmed, with "<html>" put in front unless it begins with it
// (case-sensitive), as it is loaded.
QString HtmlToLoad(const QString &html);
// Shows the text in the browser.
void LoadHtmlToBrowser(QTextBrowser *browser, const QString &html);
// Empties the browser.
void ClearBrowser(QTextBrowser *browser);

// What makes a page slow to build: the deepest nesting of elements (those
// whose end tag may be left out, such as p, li and td, do not count) and the
// number of table rows.
struct THtmlShape {
    int depth = 0;
    int tableRows = 0;
};
THtmlShape MeasureHtml(QStringView html);
THtmlShape MeasureHtml(QByteArrayView utf8);
