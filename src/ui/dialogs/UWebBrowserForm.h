#pragma once
// A window that shows one HTML text (the error report's reply, HTML content).
#include <QDialog>

class TSafeTextBrowser;

class TWebBrowserForm : public QDialog {
    Q_OBJECT
public:
    explicit TWebBrowserForm(QWidget *parent = nullptr);
    void LoadHtml(const QString &html);
    TSafeTextBrowser *WebBrowser;
};

// Shows the text in a new modal window, maximised when asked.
void ShowHtmlWindow(const QString &html, bool maximize);
