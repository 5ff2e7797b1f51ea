#pragma once
// HTML shown in the program: a text browser that loads nothing from outside
// (no network, no files; links go to the desktop's browser when clicked).
#include <QTextBrowser>

class TSafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TSafeTextBrowser(QWidget *parent = nullptr);
    // Every resource (image, style sheet) is refused.
    QVariant loadResource(int type, const QUrl &name) override;
};

// The text, trimmed, with "<html>" put in front unless it begins with it
// (case-sensitive), as it is loaded.
QString HtmlToLoad(const QString &html);
// Shows the text in the browser.
void LoadHtmlToBrowser(QTextBrowser *browser, const QString &html);
// Empties the browser.
void ClearBrowser(QTextBrowser *browser);
