// The JSON and Html views on live SQLite values too large or too complex to
// lay out at once: the JSON view shows long lines broken (every character
// still there) and only the start of a very large value, the Html view
// refuses a page it cannot build quickly; each says so, and an ordinary
// value shows with no notice.
#include "gui/UHexEditor.h"
#include "gui/UHtmlReader.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UHtmlDBViewForm.h"
#include "ui/fieldeditor/UJsonDBViewForm.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UShownText.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>

// Each view test stores a fresh row in the blob column b and opens the editor on it at one view's
// tab.
class LargeValueViewsTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;
    int m_id = 0;

    // Shows the value on the view's tab and runs the action on the view.
    template <class View>
    void onView(const QString &viewClass, const QByteArray &value, const std::function<void(View *)> &action)
    {
        // Each call takes a new row id, so values from earlier data rows are never reread.
        ++m_id;
        // The value goes in as a hex blob literal, so its bytes are stored exactly.
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (%1, x'%2')")
                              .arg(m_id)
                              .arg(QString::fromLatin1(value.toHex())));
        m_f.bind(QStringLiteral("select id, b from t where id = %1").arg(m_id));
        {
            FieldEditorOn editor(m_f);
            whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
                w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(viewClass));
                // Casts the active form to the view type asked for. A wrong tab gives null and
                // fails the QVERIFY.
                auto *view = qobject_cast<View *>(editor.Selector()->GetActiveForm());
                QVERIFY(view);
                action(view);
            });
        }
        m_f.window.reset();
    }
    // A hidden notice reads as an empty string, so "no notice" rows compare against QString().
    static QString said(TViewNotice *notice) { return notice->isHidden() ? QString() : notice->text(); }

private slots:
    // Seed 5 makes the 2000 random rounds the same on every run.
    void bytesAreBoundAsTheirTextIs()
    {
        // Decoded and broken in place: the same text, breaks and flags as
        // bounding the decoded text, lines of every length around the limit.
        QRandomGenerator random(5);
        // Characters of one to four UTF-8 bytes, and the three line ends LF, CR LF and CR.
        const QStringList pieces = {QStringLiteral("a"),          QStringLiteral("\u00e9"), QStringLiteral("\u20ac"),
                                    QStringLiteral("\U0001F600"), QStringLiteral("\n"),     QStringLiteral("\r\n"),
                                    QStringLiteral("\r")};
        for (int round = 0; round < 2000; ++round) {
            QString text;
            const int length = int(random.bounded(60));
            // Three picks in four are "a"; the rest come from all the pieces. The text can end one
            // or two UTF-16 units past length when a pair or CR LF is added last.
            while (text.size() < length)
                text += random.bounded(4) ? pieces[0] : pieces[int(random.bounded(pieces.size()))];
            // The limits are kept small (1 to 70 and 1 to 9), so cuts and line breaks happen in
            // most rounds.
            const qsizetype maxChars = 1 + random.bounded(70), maxLine = 1 + random.bounded(9);
            const QByteArray bytes = text.toUtf8();
            const TBoundText fromBytes =
                BoundText(bytes, QStringConverter::Utf8, QStringConverter::Flag::Stateless, maxChars, maxLine);
            // The reference decodes only the first maxChars bytes, the prefix the byte version is
            // expected to bound. Its cut flag is checked against the byte count directly.
            const QString decoded = QString::fromUtf8(QByteArrayView(bytes).first(qMin(bytes.size(), maxChars)));
            const TBoundText fromText = BoundText(decoded, maxChars, maxLine);
            QCOMPARE(fromBytes.text, fromText.text);
            QCOMPARE(fromBytes.broken, fromText.broken);
            QCOMPARE(fromBytes.cut, bytes.size() > maxChars);
        }
    }

    // pieces lists the code points on each shown line, so a break is checked in characters, not in
    // UTF-16 units.
    void aLineIsCountedInCharactersAndBrokenBetweenThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("pieces"); // characters of each shown line
        QTest::addColumn<bool>("broken");
        const QString emoji = QStringLiteral("\U0001F600");
        // Exactly 100,000 emoji sit at the line limit and are not broken. One more gives lines of
        // 100,000 and 1.
        QTest::newRow("100,000 emoji") << emoji.repeated(100000) << QList<qsizetype>{100000} << false;
        QTest::newRow("100,001 emoji") << emoji.repeated(100001) << QList<qsizetype>{100000, 1} << true;
        // A break counted in UTF-16 units would fall between the halves of a pair.
        QTest::newRow("a letter and 100,000 emoji")
            << "a" + emoji.repeated(100000) << QList<qsizetype>{100000, 1} << true;
        // The limit applies to each line alone. 99,999 emoji plus "y" make exactly 100,000,
        // between LF and CR LF line ends.
        QTest::newRow("a line of 100,000 among others")
            << "x\n" + emoji.repeated(99999) + "y\r\nz" << QList<qsizetype>{1, 100000, 1} << false;
    }
    void aLineIsCountedInCharactersAndBrokenBetweenThem()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, pieces);
        QFETCH(bool, broken);
        // Both the text form and the UTF-8 bytes form of BoundText must give the same lines, break
        // flag and breaks.
        const TBoundText fromText = BoundText(text, kShownTextChars, kTextViewLineChars);
        const TBoundText fromBytes = BoundText(text.toUtf8(), QStringConverter::Utf8, QStringConverter::Flag::Stateless,
                                               kShownTextChars, kTextViewLineChars);
        for (const TBoundText &bound : {fromText, fromBytes}) {
            QCOMPARE(bound.broken, broken);
            QList<qsizetype> shown;
            // Splits on CR LF or LF and counts code points with toUcs4. The surrogate checks fail
            // if a break split a pair.
            for (const QString &line : bound.text.split(QRegularExpression(QStringLiteral("\r\n|\n")))) {
                QVERIFY(line.isEmpty() || !line.front().isLowSurrogate());
                QVERIFY(line.isEmpty() || !line.back().isHighSurrogate());
                shown << line.toUcs4().size();
            }
            QCOMPARE(shown, pieces);
            // Removes each inserted break from the last to the first, so earlier positions stay
            // valid. Getting the input back proves the breaks added characters and dropped none.
            QString joined = bound.text;
            for (qsizetype k = bound.breaks.size() - 1; k >= 0; --k)
                joined.remove(bound.breaks[k], 1);
            QCOMPARE(joined, text);
        }
    }

    void initTestCase() { m_f.create(QStringLiteral("largeviews"), QStringLiteral("l.db")); }

    // After the editor closes, every view must have dropped the value it held, and the row must
    // never have been put into edit.
    void aClosedEditorHoldsNoValue()
    {
        // Every view shown once, then the editor closed: none keeps the value.
        ++m_id;
        // A JSON value of 20,009 bytes, so every view has something to hold.
        const QByteArray value = "{\"a\": \"" + QByteArray(20000, 'x') + "\"}";
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, b) values (%1, x'%2')")
                              .arg(m_id)
                              .arg(QString::fromLatin1(value.toHex())));
        m_f.bind(QStringLiteral("select id, b from t where id = %1").arg(m_id));
        {
            FieldEditorOn editor(m_f);
            const QStringList views = {ViewClass::Memo, ViewClass::Json, ViewClass::Html, ViewClass::BlobHex};
            const auto form = [&](const QString &view) {
                return editor.Selector()->FormAt(editor.Selector()->IndexOfFormClass(view));
            };
            const auto holds = [&](const QString &view) {
                // The Hex view holds data when its size is non-zero; the other views when their
                // document is not empty.
                if (view == ViewClass::BlobHex)
                    return qobject_cast<THexDBViewForm *>(form(view))->HexEditor()->DataSize() > 0;
                if (view == ViewClass::Memo)
                    return !qobject_cast<TMemoDBViewForm *>(form(view))->DBMemo->document()->isEmpty();
                if (view == ViewClass::Json)
                    return !qobject_cast<TJsonDBViewForm *>(form(view))->edtFileContent->document()->isEmpty();
                return !qobject_cast<THtmlDBViewForm *>(form(view))->WebBrowser->document()->isEmpty();
            };
            QStringList held;
            whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
                for (const QString &view : views) {
                    // Switching to each tab makes that view load the value, so all four hold it
                    // while the editor is open.
                    w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(view));
                    if (holds(view))
                        held << view;
                }
            });
            QCOMPARE(held, views);
            // whileEditorOpen has returned, so the editor is closed. Its forms are still reachable
            // through the selector while the editor object lives, and none may still hold the
            // value.
            for (const QString &view : views)
                QVERIFY2(!holds(view), qPrintable(view));
            QCOMPARE(m_f.ds->State(), TDataSetState::dsBrowse); // nothing was taken for an edit
        }
        m_f.window.reset();
    }

    void jsonShowsLongLinesBrokenAndLargeValuesInPart_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("whole");
        QByteArray line = "[";
        // Objects are appended until the one line reaches 35,000 bytes, far past the
        // 5,000-character line limit named in the notice.
        for (int i = 0; line.size() < 35000; ++i)
            line += "{\"n\":" + QByteArray::number(i) + "},";
        line += "0]";
        QTest::newRow("one long line") << line << "Lines over 5000 characters are shown broken." << true;
        QByteArray large = "[\n";
        // Lines are added until the value is over 2 MiB, past the 1 MB the JSON view shows.
        while (large.size() <= 2 * 1024 * 1024)
            large += "  {\"key\": \"value\", \"n\": 12345},\n";
        large += "  0\n]";
        QTest::newRow("larger than shown")
            << large << "Too large to show whole: only its first 1 MB is shown. The Hex view shows it whole." << false;
        QTest::newRow("ordinary") << QByteArray("{\"a\": [1, true]}") << QString() << true;
    }
    void jsonShowsLongLinesBrokenAndLargeValuesInPart()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, notice);
        QFETCH(bool, whole);
        ScriptedPrompts prompts;
        QString text;
        QString shownNotice;
        int longest = 0;
        onView<TJsonDBViewForm>(ViewClass::Json, value, [&](TJsonDBViewForm *view) {
            shownNotice = said(view->Notice());
            text = view->edtFileContent->toPlainText();
            // A block's length counts its closing separator, hence the + 1 in the check below.
            for (QTextBlock b = view->edtFileContent->document()->begin(); b.isValid(); b = b.next())
                longest = qMax(longest, int(b.length()));
        });
        QCOMPARE(shownNotice, notice);
        QVERIFY(longest <= kShownLineChars + 1);
        // With newlines stripped from both, the shown text must equal the value, so the view only
        // added breaks and lost no character.
        if (whole)
            QCOMPARE(text.remove(u'\n').toUtf8(), QByteArray(value).replace('\n', QByteArray()));
        else
            QVERIFY(value.startsWith(text.left(1000).toUtf8())
                    && text.size() <= kShownTextChars + kShownTextChars / kShownLineChars);
    }

    void htmlRefusesPagesItCannotBuildQuickly_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("notice");
        // nested(n) wraps "deep" in n div elements. kMaxDepth itself passes, and one level more is
        // refused.
        const auto nested = [](int levels) {
            return QByteArray("<div>").repeated(levels) + "deep" + QByteArray("</div>").repeated(levels);
        };
        const auto table = [](int rows) {
            QByteArray html = "<table>";
            for (int i = 0; i < rows; ++i)
                html += "<tr><td>" + QByteArray::number(i) + "</td></tr>";
            return html + "</table>";
        };
        QTest::newRow("deeply nested") << nested(
            THtmlDBViewForm::kMaxDepth
            + 1) << "Nested too deeply to show as a page (over 500 levels). The Text and Hex views show it.";
        QTest::newRow("nested within the bound") << nested(THtmlDBViewForm::kMaxDepth) << QString();
        // One row over kMaxTableRows is refused.
        QTest::newRow("a long table") << table(
            THtmlDBViewForm::kMaxTableRows
            + 1) << "Too many table rows to show as a page (over 2000). The Text and Hex views show it.";
        // "<p>" plus kMaxChars + 1 letters is over the character bound.
        QTest::newRow("very large") << "<p>" + QByteArray(THtmlDBViewForm::kMaxChars + 1, 'x')
                                    << "Too large to show as a page (over 1 MB). The Text and Hex views show it.";
        // 2000 unclosed p elements are siblings, not 2000 levels, so no depth notice is shown.
        QTest::newRow("unclosed paragraphs are not nesting") << QByteArray("<p>para").repeated(2000) << QString();
    }
    void htmlRefusesPagesItCannotBuildQuickly()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, notice);
        ScriptedPrompts prompts;
        QString shownNotice;
        QString text;
        onView<THtmlDBViewForm>(ViewClass::Html, value, [&](THtmlDBViewForm *view) {
            shownNotice = said(view->Notice());
            text = view->WebBrowser->toPlainText();
        });
        QCOMPARE(shownNotice, notice);
        // Shown when there is no notice, empty when there is.
        QCOMPARE(text.isEmpty(), !notice.isEmpty());
    }
};

// Builds the test's main from this class; the moc include below supplies its Q_OBJECT code.
QV_UI_TEST_MAIN(LargeValueViewsTest)
#include "largevalueviews_test.moc"
