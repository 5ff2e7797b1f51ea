// The Text view on live SQLite values, typed into with key presses and read
// back over a separate connection: an edit changes only what was typed (line
// ends, non-breaking spaces and the value's type stay as stored), and a value
// the view cannot show whole and unchanged is locked, says why, and is never
// written.
#include "gui/UScreenshot.h"
#include "gui/UTextSearch.h"
#include "support/FieldViewFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>

namespace {

// Each value picks one key sequence in the switch of anEditKeepsWhatWasNotTyped.
enum class Keys { AtEnd, EndOfLine2, NewLineAtEnd, JoinLines1And2 };

} // namespace

// Lets Keys serve as a QTest data column.
Q_DECLARE_METATYPE(Keys)

class MemoDBViewFormTest : public QObject {
    Q_OBJECT
    SqliteFieldFixture m_f;
    // Last row id used; insert raises it, so each data row has its own row.
    int m_id = 0;

    // A new row holding the value in column col; gives its id.
    int insert(const QString &col, const QByteArray &value)
    {
        ++m_id;
        // The blob column gets a plain hex literal and the text column a cast to text. The type
        // check after an edit depends on the stored type being set this way.
        m_f.conn->ExecSQL(QStringLiteral("insert into t (id, %1) values (%2, %3)")
                              .arg(col)
                              .arg(m_id)
                              .arg(col == QLatin1String("b")
                                       ? "x'" + QString::fromLatin1(value.toHex()) + "'"
                                       : "cast(x'" + QString::fromLatin1(value.toHex()) + "' as text)"));
        return m_id;
    }
    QVariant stored(const QString &col, int id)
    {
        return m_f.stored(QStringLiteral("select %1 from t where id = %2").arg(col).arg(id));
    }
    // Opens the editor on the row's column, shows the Text tab and runs the action on it.
    void onTextView(const QString &col, int id, const std::function<void(TMemoDBViewForm *)> &action)
    {
        // Selects both value columns, so the editor can open on either one.
        m_f.bind(QStringLiteral("select id, b, m from t where id = %1").arg(id));
        {
            FieldEditorOn editor(m_f, col);
            whileEditorOpen(&editor, [&](TCommonFieldEditForm *w) {
                w->pgcData->setCurrentIndex(editor.Selector()->IndexOfFormClass(ViewClass::Memo));
                auto *view = qobject_cast<TMemoDBViewForm *>(editor.Selector()->GetActiveForm());
                QVERIFY(view);
                action(view);
            });
        }
        m_f.window.reset();
    }

private slots:
    void initTestCase()
    {
        m_f.create(QStringLiteral("memoview"), QStringLiteral("m.db"),
                   QStringLiteral("create table t (id integer primary key, b blob, m text)"));
    }

    void anEditKeepsWhatWasNotTyped_data()
    {
        QTest::addColumn<QString>("col");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QByteArray>("expected");
        // Every case runs on both columns. row() adds the "blob" or "text" prefix to the tag and
        // supplies the column.
        for (const QString &col : {QStringLiteral("b"), QStringLiteral("m")}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", col == QLatin1String("b") ? "blob" : "text", name) << col;
            };
            row("CR LF") << QByteArray("a\r\nb\r\nc") << Keys::AtEnd << QByteArray("a\r\nb\r\ncX");
            row("LF") << QByteArray("a\nb\nc") << Keys::AtEnd << QByteArray("a\nb\ncX");
            row("mixed, changed line keeps its end")
                << QByteArray("a\r\nb\nc\rd\r\n") << Keys::EndOfLine2 << QByteArray("a\r\nbX\nc\rd\r\n");
            // CR LF ends two lines and LF one, so the new line takes CR LF.
            row("a new line takes the most used end")
                << QByteArray("a\r\nb\r\nc\nd") << Keys::NewLineAtEnd << QByteArray("a\r\nb\r\nc\nd\r\nX");
            row("joined lines") << QByteArray("a\rb\rc") << Keys::JoinLines1And2 << QByteArray("ab\rc");
            // A value with no line end gives a new line LF.
            row("one line gets LF") << QByteArray("abc") << Keys::NewLineAtEnd << QByteArray("abc\nX");
            // The bytes C2 A0 (a non-breaking space) must be written back unchanged, not as a
            // plain space.
            row("non-breaking space and CR LF at the end")
                << QByteArray("x\xC2\xA0y\r\nz\r\n") << Keys::EndOfLine2 << QByteArray("x\xC2\xA0y\r\nzX\r\n");
        }
    }
    void anEditKeepsWhatWasNotTyped()
    {
        QFETCH(QString, col);
        QFETCH(QByteArray, value);
        QFETCH(Keys, keys);
        QFETCH(QByteArray, expected);
        const int id = insert(col, value);
        ScriptedPrompts prompts;
        // The question is checked below to be "Save Changes?"; answering Yes writes the edit.
        prompts->ExpectQuestion(QMessageBox::Yes);
        bool readOnly = true;
        onTextView(col, id, [&](TMemoDBViewForm *view) {
            QPlainTextEdit *memo = view->DBMemo;
            // Read-only is captured before any key is sent.
            readOnly = memo->isReadOnly();
            memo->setFocus();
            // Each case types one edit with key presses, as a user would, before the editor
            // closes.
            switch (keys) {
            case Keys::AtEnd:
                QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(memo, "X");
                break;
            case Keys::EndOfLine2:
                QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
                QTest::keyClick(memo, Qt::Key_Down);
                QTest::keyClick(memo, Qt::Key_End);
                QTest::keyClicks(memo, "X");
                break;
            case Keys::NewLineAtEnd:
                QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, "X");
                break;
            case Keys::JoinLines1And2:
                QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
                QTest::keyClick(memo, Qt::Key_End);
                QTest::keyClick(memo, Qt::Key_Delete);
                break;
            }
        });
        QVERIFY(!readOnly);
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        const QVariant after = stored(col, id);
        // A large object stays bytes, a text column text.
        QCOMPARE(after.typeId(), col == QLatin1String("b") ? QMetaType::QByteArray : QMetaType::QString);
        QCOMPARE(col == QLatin1String("b") ? after.toByteArray() : after.toString().toUtf8(), expected);
    }

    void aValueNotShownWholeIsLockedAndNeverWritten_data()
    {
        QTest::addColumn<QString>("col");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("notice");
        // FF FE is not valid UTF-8, so the value cannot be shown as text unchanged.
        QTest::addRow("not UTF-8") << "b" << QByteArray("ab\xFF\xFE\r\ncd")
                                   << "Not UTF-8 text: shown read-only. The Hex view shows its bytes.";
        // 100,001 characters before the CR LF make one line over the 100,000 limit.
        QTest::addRow("one long line") << "b" << QByteArray(100001, 'x') + "\r\nend"
                                       << "Lines over 100000 characters are shown broken, read-only.";
        QTest::addRow("one long line of text") << "m"
                                               << "start " + QByteArray(110000, 'y') + "\nend"
                                               << "Lines over 100000 characters are shown broken, read-only.";
        QByteArray large;
        // CR LF lines are added until the value is over 2 MiB.
        for (int i = 0; large.size() <= 2 * 1024 * 1024; ++i)
            large += "line " + QByteArray::number(i) + "\r\n";
        QTest::addRow("larger than shown")
            << "b" << large
            << "Too large to edit here: only its first 1 MB is shown, read-only. The Hex view shows it whole.";
    }
    void aValueNotShownWholeIsLockedAndNeverWritten()
    {
        QFETCH(QString, col);
        QFETCH(QByteArray, value);
        QFETCH(QString, notice);
        const int id = insert(col, value);
        ScriptedPrompts prompts; // no question may come
        bool readOnly = false;
        QString said;
        QString shownStart;
        onTextView(col, id, [&](TMemoDBViewForm *view) {
            QPlainTextEdit *memo = view->DBMemo;
            readOnly = memo->isReadOnly();
            said = view->Notice()->isHidden() ? QString() : view->Notice()->text();
            // The first five characters prove the value is shown even though it is locked.
            shownStart = memo->document()->firstBlock().text().left(5);
            if (const QString folder = qEnvironmentVariable("QV_SCREENSHOT_DIR"); !folder.isEmpty())
                SaveScreenshot(
                    view->window(),
                    folder
                        + QStringLiteral("/field-editor-text-%1.png").arg(QTest::currentDataTag()).replace(u' ', u'-'));
            // Typing at the end and deleting at the start must change nothing in a read-only view.
            memo->setFocus();
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(memo, "X");
            QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(memo, Qt::Key_Delete);
        });
        QVERIFY(readOnly);
        QCOMPARE(said, notice);
        QVERIFY(!shownStart.isEmpty()); // shown, though not for editing
        // No prompt at all, so no save question was asked.
        QCOMPARE(prompts->Calls.size(), 0);
        const QVariant after = stored(col, id);
        // The stored value is unchanged byte for byte.
        QCOMPARE(col == QLatin1String("b") ? after.toByteArray() : after.toString().toUtf8(), value);
    }

    // One line as long as the view edits (minified JSON, base64): typed into
    // at both ends, stored byte for byte.
    void aLongLineIsEditedWhole_data()
    {
        QTest::addColumn<QString>("col");
        QTest::newRow("blob") << "b";
        QTest::newRow("text") << "m";
    }
    void aLongLineIsEditedWhole()
    {
        QFETCH(QString, col);
        // 50,000 characters, the last of two bytes.
        QByteArray value;
        // Base64 chunks are ASCII, so 49,999 bytes are 49,999 characters. The two-byte é then
        // makes 50,000 characters in 50,001 bytes.
        for (int i = 0; value.size() < 49999; ++i)
            value += QByteArray::number(i * 7919).toBase64();
        value.truncate(49999);
        value += "\xC3\xA9";
        QCOMPARE(QString::fromUtf8(value).size(), 50000);
        const int id = insert(col, value);
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        bool readOnly = true;
        bool noticeHidden = false;
        onTextView(col, id, [&](TMemoDBViewForm *view) {
            QPlainTextEdit *memo = view->DBMemo;
            readOnly = memo->isReadOnly();
            noticeHidden = view->Notice()->isHidden();
            memo->setFocus();
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(memo, "X");
            QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
            // Y goes in at the start after X at the end, so both ends of the one line are edited.
            QTest::keyClicks(memo, "Y");
        });
        QVERIFY(!readOnly);
        QVERIFY(noticeHidden);
        const QVariant after = stored(col, id);
        // The stored value is exactly Y, the original bytes, then X.
        QCOMPARE(col == QLatin1String("b") ? after.toByteArray() : after.toString().toUtf8(), "Y" + value + "X");
    }

    // 100,000 characters outside the Basic Multilingual Plane (200,000 UTF-16
    // units) are one line of 100,000 characters: edited, not broken.
    void aLineOf100000EmojiIsEditedWhole()
    {
        // 100,000 emoji are 400,000 UTF-8 bytes and 200,000 UTF-16 units, but one line of 100,000
        // characters, within the limit.
        const QByteArray value = QStringLiteral("\U0001F600").repeated(100000).toUtf8();
        const int id = insert(QStringLiteral("m"), value);
        ScriptedPrompts prompts;
        prompts->ExpectQuestion(QMessageBox::Yes);
        bool readOnly = true, noticeHidden = false;
        onTextView(QStringLiteral("m"), id, [&](TMemoDBViewForm *view) {
            QPlainTextEdit *memo = view->DBMemo;
            readOnly = memo->isReadOnly();
            noticeHidden = view->Notice()->isHidden();
            memo->setFocus();
            QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(memo, "X");
        });
        QVERIFY(!readOnly);
        QVERIFY(noticeHidden);
        QCOMPARE(stored(QStringLiteral("m"), id).toString().toUtf8(), value + "X");
    }

    // Find searches the value as stored: across the breaks the view put into
    // a long line, and past the first megabyte it shows, which it names.
    void findSearchesTheValueAsStored_data()
    {
        QTest::addColumn<QString>("col");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("selected"); // empty: the message below
        QTest::addColumn<QString>("message");
        const QString past = QStringLiteral("Found past the part shown here: the Hex view shows the whole value.");
        // "needle" across the break before character 100,000 of a long line.
        const QByteArray line = QByteArray(99997, 'x') + "needle" + QByteArray(10000, 'y');
        // 99,997 x plus "nee" reach character 100,000, where the view breaks the line.
        // selectedText shows the block break as U+2029.
        QTest::newRow("across a break") << "b" << line << QStringLiteral("nee\u2029dle") << QString();
        QTest::newRow("across a break, text") << "m" << line << QStringLiteral("nee\u2029dle") << QString();
        // CR LF lines before the long line must not shift where the break falls.
        QTest::newRow("across a break after CR LF lines")
            << "b"
            << "one\r\ntwo\r\n" + line << QStringLiteral("nee\u2029dle") << QString();
        QByteArray lines;
        // Lines with a two-byte é are added until the value passes 1.5 MiB, so "needle" lies after
        // the first megabyte shown.
        for (int i = 0; lines.size() < 1536 * 1024; ++i)
            lines += "line " + QByteArray::number(i) + " \xC3\xA9\r\n";
        QTest::newRow("past the first megabyte") << "b" << lines + "needle\r\n" << QString() << past;
        QTest::newRow("past the first megabyte, text") << "m" << lines + "needle" << QString() << past;
        // "needle" starts 3 bytes before 1 MiB, so it is only partly in the shown part and counts
        // as found past it.
        QByteArray straddling = QByteArray(1024 * 1024 - 3, 'x');
        straddling += "needle";
        QTest::newRow("across the end of the shown part") << "b" << straddling << QString() << past;
        // A value that lacks "needle" gives the not-found message instead.
        QTest::newRow("not in the value") << "b" << lines << QString() << QStringLiteral("Text not found: \"needle\"");
    }
    void findSearchesTheValueAsStored()
    {
        QFETCH(QString, col);
        QFETCH(QByteArray, value);
        QFETCH(QString, selected);
        QFETCH(QString, message);
        const int id = insert(col, value);
        ScriptedPrompts prompts;
        // Only rows with a message expect one information prompt.
        if (!message.isEmpty())
            prompts->Expect(TPromptKind::Information);
        QString found;
        onTextView(col, id, [&](TMemoDBViewForm *view) {
            // Every row has a value shown broken or in part, so the notice must be visible.
            QVERIFY(!view->Notice()->isHidden()); // shown broken or in part
            // The window is made active before Ctrl+F, so the shortcut reaches the view and opens
            // its find dialog.
            QApplication::setActiveWindow(view->window());
            view->DBMemo->setFocus();
            QTest::keyClick(view->DBMemo, Qt::Key_F, Qt::ControlModifier);
            TTextFindDialog *find = view->Actions()->FindDialog();
            QVERIFY(find->isVisible());
            QTest::keyClicks(find->edtFindWhat, "needle");
            QTest::keyClick(find->edtFindWhat, Qt::Key_Return);
            // The selection is read before the dialog closes. It stays empty when the match was
            // past the shown part.
            found = view->DBMemo->textCursor().selectedText();
            find->close();
        });
        QCOMPARE(found, selected);
        if (!message.isEmpty()) {
            QCOMPARE(prompts->Calls.size(), 1);
            QCOMPARE(prompts->Last().text, message);
            QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        }
    }

    // A short value shown whole and unchanged has its notice hidden.
    void aWholeValueHasNoNotice()
    {
        const int id = insert(QStringLiteral("b"), QByteArray("plain\r\ntext"));
        ScriptedPrompts prompts;
        bool hidden = false;
        onTextView(QStringLiteral("b"), id, [&](TMemoDBViewForm *view) { hidden = view->Notice()->isHidden(); });
        QVERIFY(hidden);
    }
};

// Builds the test's main from this class; the moc include below supplies its Q_OBJECT code.
QV_UI_TEST_MAIN(MemoDBViewFormTest)
#include "memodbviewform_test.moc"
