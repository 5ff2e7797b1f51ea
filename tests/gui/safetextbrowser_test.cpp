// The HTML view for database content: a table is shown, but no image, style
// sheet or page is loaded, from the network or from a local file, and a link
// leads nowhere.
#include "gui/UHtmlReader.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTextTable>
#include <QtTest>

// Receives what would go to the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class SafeTextBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void linkClicksGoToTheDesktopOnlyWhenAllowed()
    {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        TSafeTextBrowser browser;
        browser.SetOpenLinksOnDesktop(false);
        emit browser.anchorClicked(QUrl("http://example.invalid/"));
        QVERIFY(recorder.opened.isEmpty());
        browser.SetOpenLinksOnDesktop(true);
        emit browser.anchorClicked(QUrl("file:///etc/passwd")); // never a file
        emit browser.anchorClicked(QUrl("http://example.invalid/"));
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://example.invalid/")});
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("file");
    }

    void showsATableAndLoadsNothing()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString dir = testenv::makeTempDir("safebrowser");
        // A real picture and a real file where a careless browser would find them.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir + "/local.png"));
        const QString remote = QStringLiteral("http://127.0.0.1:%1/x.png").arg(server.serverPort());
        const QString html =
            QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"file://%2/style.css\"></head><body>"
                           "<table><tr><td>cell 1</td><td>cell 2</td></tr></table>"
                           "<img src=\"%1\"><img src=\"file:///etc/passwd\"><img src=\"file://%2/local.png\">"
                           "<img src=\"local.png\"><a href=\"file:///etc/passwd\">link</a></body></html>")
                .arg(remote, dir);
        TSafeTextBrowser browser;
        browser.setSearchPaths({dir});
        browser.document()->setBaseUrl(QUrl::fromLocalFile(dir + "/"));
        browser.setHtml(html);
        browser.resize(400, 300);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        browser.viewport()->repaint();

        // The table is there.
        QTextCursor cursor(browser.document());
        bool table = false;
        for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
            table = table || QTextCursor(b).currentTable() != nullptr;
        QVERIFY(table);
        QVERIFY(browser.toPlainText().contains("cell 2"));

        // Every resource was asked for and refused.
        const QList<QUrl> blocked = browser.BlockedResources();
        QVERIFY(blocked.contains(QUrl(remote)));
        QVERIFY(blocked.contains(QUrl("file:///etc/passwd")));
        for (const QString &src : {remote, QStringLiteral("file:///etc/passwd"), "file://" + dir + "/local.png",
                                   QStringLiteral("local.png")}) {
            const QVariant r = browser.document()->resource(QTextDocument::ImageResource, QUrl(src));
            QVERIFY2(r.toByteArray().isEmpty() && r.value<QImage>().isNull(), qPrintable(src));
        }
        QVERIFY(!browser.toHtml().contains("root:"));
        // No connection reached the server.
        QTest::qWait(50);
        QVERIFY(!server.hasPendingConnections());

        // A link or a navigation opens nothing.
        const QString before = browser.toPlainText();
        browser.setSource(QUrl("file:///etc/passwd"));
        QCOMPARE(browser.toPlainText(), before);
        QVERIFY(!browser.openLinks() && !browser.openExternalLinks());
    }
};

QV_UI_TEST_MAIN(SafeTextBrowserTest)
#include "safetextbrowser_test.moc"
