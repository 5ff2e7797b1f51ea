// Values in and out of the field editor of the SQL window, checked byte for
// byte from a separate connection or in the file written: a 0-byte value
// stays 0 bytes (not NULL) on every database kind, Save on the hex, text,
// rich and xml tabs writes the edits shown (those of the first three left
// undoable), a picture saved in a format that cannot be written leaves a
// file already there, the text tabs and the string hex tab refuse bytes
// that are not text instead of storing or saving them changed, a refused
// edit keeps its tab and still lets the rest be kept or dropped, a
// non-strict MariaDB session does not cut a value too long, the PDF tab
// leaves an Open With file alone, the hex pane pastes hex digits only, and
// Load refuses a pipe instead of waiting on it.
#include "gui/UCommandGuard.h"
#include "gui/UHexEditor.h"
#include "gui/URtfReader.h"
#include "platform/dac/UniQuery.h"
#include "support/SqlFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/fieldeditor/UBinaryEditor.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UExtDBViewForm.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UImageDBViewForm.h"
#include "ui/fieldeditor/UMemoDBViewForm.h"
#include "ui/fieldeditor/URichDBViewForm.h"
#include "ui/fieldeditor/UStringEditor.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/fieldeditor/UXmlDBViewForm.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>

#include <sys/stat.h>

namespace {

template <class View>
View *showPage(TCommonFieldEditForm *w, TFieldEditor *editor, const QString &viewClass)
{
    w->pgcData->setCurrentIndex(editor->Selector()->IndexOfFormClass(viewClass));
    return qobject_cast<View *>(editor->Selector()->GetActiveForm());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

// What a check connection reads: "NULL" or the bytes in hex.
QString stored(SqlFormFixture &f, const QString &sql)
{
    const QVariant v = f.scalar(sql);
    return v.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(v.toByteArray().toHex());
}

void typeInto(QWidget *w, const QString &keys)
{
    w->setFocus();
    QTest::keyClicks(w, keys);
}

} // namespace

class FieldIoTest : public QObject {
    Q_OBJECT

private slots:
    // Emptied on the hex tab by keys, or loaded from an empty file: the
    // database holds a 0-byte value, whichever client talks to it.
    void aZeroByteValueIsNotStoredAsNull_data()
    {
        QTest::addColumn<QString>("backend");
        for (const char *b : {"SQLite", "PostgreSQL", "MariaDB", "OdbcPostgres", "OdbcMariaDB"})
            QTest::newRow(b) << b;
    }
    void aZeroByteValueIsNotStoredAsNull()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("zerobytes", "id integer primary key, b " + f.backend.blob);
        f.insertBlob(t, 1, QByteArray("abc"));
        f.insertBlob(t, 2, QByteArray("abc"));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        const QString empty = QDir(f.dir).filePath(QStringLiteral("empty.bin"));
        writeFile(empty, QByteArray());

        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                view->HexEditor()->setFocus();
                QTest::keyClick(view->HexEditor(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(view->HexEditor(), Qt::Key_Delete);
                QCOMPARE(view->HexEditor()->DataSize(), 0);
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(stored(f, QStringLiteral("select b from %1 where id = 1").arg(t)), QString());

        prompts->ExpectText(TPromptKind::OpenFile, empty);
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                w->acLoad->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(1, 1)); });
        QCOMPARE(stored(f, QStringLiteral("select b from %1 where id = 2").arg(t)), QString());
    }

    // Save on a hex tab writes what the editor shows; the edit is still the
    // user's to keep or drop, and an undo after the save is what is kept.
    void saveOnAHexTabWritesTheEditsShown()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        const QString t = f.createTable("hexsave", QStringLiteral("id integer primary key, b bytea, v varchar(20)"));
        f.insertBlob(t, 1, QByteArray("abc"));
        f.exec(QStringLiteral("update %1 set v = 'xy'").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.bin"));

        // Typed, saved, dropped.
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        prompts->ExpectQuestion(QMessageBox::No);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                typeInto(view->HexEditor(), QStringLiteral("41"));
                w->acSave->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(readFile(out), QByteArray("Aabc"));
        QCOMPARE(stored(f, QStringLiteral("select b from %1").arg(t)), QString::fromLatin1(QByteArray("abc").toHex()));

        // Typed, saved, undone, kept: the value shown after the undo.
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        prompts->ExpectQuestion(QMessageBox::Yes);
        QByteArray shown;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                typeInto(view->HexEditor(), QStringLiteral("4243"));
                w->acSave->trigger();
                QTest::keyClick(view->HexEditor(), Qt::Key_Z, Qt::ControlModifier);
                shown = view->HexEditor()->Data();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(readFile(out), QByteArray("BCabc"));
        QVERIFY2(shown != "BCabc", shown.constData());
        QCOMPARE(stored(f, QStringLiteral("select b from %1").arg(t)), QString::fromLatin1(shown.toHex()));

        // The string editor's hex tab: its file is text with CR LF line ends.
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        prompts->ExpectQuestion(QMessageBox::No);
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->StringCellEditor, ViewClass::StringHex);
                typeInto(view->HexEditor(), QStringLiteral("5a"));
                w->acSave->trigger();
            },
            [&] { f.form->OnTextClick(f.cell(0, 2)); });
        QCOMPARE(readFile(out), QByteArray("Zxy\r\n"));
        QCOMPARE(f.scalar(QStringLiteral("select v from %1").arg(t)).toString(), QStringLiteral("xy"));
    }

    // A picture saved under a name whose format cannot be written is
    // refused, and a file of that name keeps what it held.
    void aPictureNotWrittenLeavesTheFileThere()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("imagesave", QStringLiteral("id integer primary key, b blob"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
        f.insertBlob(t, 1, png);
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString there = QDir(f.dir).filePath(QStringLiteral("notes.xyz"));
        writeFile(there, "kept as it was");
        prompts->ExpectText(TPromptKind::SaveFile, there);
        prompts->Expect(TPromptKind::Error);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                QVERIFY(showPage<TImageDBViewForm>(w, f.form->LobCellEditor, ViewClass::Image));
                w->acSave->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QVERIFY2(prompts->Last().text.contains(QStringLiteral("Unsupported image format")),
                 qPrintable(prompts->Last().text));
        QCOMPARE(readFile(there), QByteArray("kept as it was"));
    }

    // The text tabs go through text: a file that is not text in its
    // encoding is refused on load (the value stays as stored), and a value
    // that is not UTF-8 is refused on save (no file asked for or written).
    void theTextTabsRefuseBytesThatAreNotText_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("file");
        const QByteArray binary("\x89PNG\r\n\x1a\n\x00\x01\xff", 11);
        const QByteArray latin1("M\xfcller\r\n");
        const QByteArray brokenUtf16("\xff\xfe"
                                     "A\x00\x00\xd8",
                                     6); // a high surrogate alone
        QTest::newRow("binary into bytea") << "PostgreSQL"
                                           << "b" << binary;
        QTest::newRow("binary into text") << "PostgreSQL"
                                          << "m" << binary;
        QTest::newRow("Latin-1 into longtext") << "MariaDB"
                                               << "m" << latin1;
        QTest::newRow("Latin-1 into a blob") << "SQLite"
                                             << "b" << latin1;
        QTest::newRow("broken UTF-16 into text") << "SQLite"
                                                 << "m" << brokenUtf16;
        const QByteArray loneSurrogate("\xff\xfe"
                                       "A\x00\x00\xd8"
                                       "B\x00",
                                       8);
        QTest::newRow("UTF-16 with a lone surrogate inside") << "SQLite"
                                                             << "m" << loneSurrogate;
        const QByteArray oddLastByte("\xfe\xff\x00"
                                     "AB",
                                     5);
        QTest::newRow("UTF-16 with an odd last byte") << "PostgreSQL"
                                                      << "m" << oddLastByte;
    }
    void theTextTabsRefuseBytesThatAreNotText()
    {
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(QByteArray, file);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable(
            "textload", QStringLiteral("id integer primary key, b %1, m %2").arg(f.backend.blob, f.backend.text));
        f.insertBlob(t, 1, QByteArray("old"));
        f.exec(QStringLiteral("update %1 set m = 'old'").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString in = QDir(f.dir).filePath(QStringLiteral("in.txt"));
        writeFile(in, file);
        prompts->ExpectText(TPromptKind::OpenFile, in);
        prompts->Expect(TPromptKind::Error);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo);
                w->acLoad->trigger();
                QCOMPARE(view->DBMemo->toPlainText(), QStringLiteral("old"));
            },
            [&] { f.form->grdDataCellClick(f.cell(0, column == u"b" ? 1 : 2)); });
        QVERIFY2(prompts->Last().text.contains(in) && prompts->Last().text.contains(QStringLiteral("not valid text")),
                 qPrintable(prompts->Last().text));
        QCOMPARE(stored(f, QStringLiteral("select %1 from %2").arg(column, t)),
                 QString::fromLatin1(QByteArray("old").toHex()));
    }

    // Saved as text, a value that is not UTF-8 is refused before a file is
    // asked for; UTF-8 with a byte-order mark is text, saved without it.
    void aValueThatIsNotUtf8IsNotSavedAsText()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        const QString t = f.createTable("textsave", QStringLiteral("id integer primary key, b bytea"));
        f.insertBlob(t, 1, QByteArray("M\xfcller"));
        f.insertBlob(t, 2,
                     QByteArray("\xef\xbb\xbf"
                                "gr\xc3\xbc\xc3\x9f"
                                "e"));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.txt"));
        prompts->Expect(TPromptKind::Warning); // a refusal, not an error report
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        for (int row : {0, 1})
            f.withEditor(
                f.form->LobCellEditor,
                [&](TCommonFieldEditForm *w) {
                    showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo);
                    w->acSave->trigger();
                },
                [&] { f.form->grdDataCellClick(f.cell(row, 1)); });
        QCOMPARE(prompts->Calls.at(0).text,
                 QStringLiteral("The value is not UTF-8 text: saved as text its bytes would be "
                                "changed. The Hex tab saves them unchanged."));
        QCOMPARE(prompts->Calls.at(1).kind, TPromptKind::SaveFile); // no file was asked for the first
        QCOMPARE(readFile(out),
                 QByteArray("gr\xc3\xbc\xc3\x9f"
                            "e\r\n"));
    }

    // A MariaDB session in a non-strict sql_mode would store a value too long
    // for its column cut, with only a warning: the post fails instead, the
    // stored value stays, and the session keeps its own mode.
    void aValueTooLongIsRefusedInANonStrictMariaDbSession_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("MariaDB") << "MariaDB";
        QTest::newRow("ODBC MariaDB") << "OdbcMariaDB";
    }
    void aValueTooLongIsRefusedInANonStrictMariaDbSession()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        f.conn->ExecSQL(QStringLiteral("set session sql_mode = 'NO_ENGINE_SUBSTITUTION'"));
        const QString t =
            f.createTable("nonstrict", QStringLiteral("id integer primary key, v varchar(5), b varbinary(4)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'ab', x'01')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString in = QDir(f.dir).filePath(QStringLiteral("in.txt"));
        writeFile(in, "abcdefghij");
        const auto loadAndKeep = [&](TFieldEditor *editor, const QString &viewClass, int column) {
            prompts->ExpectText(TPromptKind::OpenFile, in);
            prompts->ExpectQuestion(QMessageBox::Yes);
            prompts->Expect(TPromptKind::Error);
            f.withEditor(
                editor,
                [&](TCommonFieldEditForm *w) {
                    showPage<TDBViewForm>(w, editor, viewClass);
                    w->acLoad->trigger();
                },
                [&] {
                    // As the cell's button runs it: the failed post is shown.
                    Guard([&] {
                        if (column == 1)
                            f.form->OnTextClick(f.cell(0, column));
                        else
                            f.form->OnBinaryClick(f.cell(0, column));
                    });
                });
            QVERIFY2(prompts->Last().text.contains(QStringLiteral("too long")), qPrintable(prompts->Last().text));
            f.ds()->Cancel();
        };
        loadAndKeep(f.form->StringCellEditor, ViewClass::Memo, 1);
        loadAndKeep(f.form->BytesCellEditor, ViewClass::BinaryHex, 2);
        QCOMPARE(f.scalar(QStringLiteral("select v from %1").arg(t)).toString(), QStringLiteral("ab"));
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), QByteArray("\x01"));
        TUniQuery mode(f.conn.get());
        mode.SetSQL(QStringLiteral("select @@session.sql_mode"));
        mode.Open();
        QCOMPARE(mode.Fields()[0].AsString(), QStringLiteral("NO_ENGINE_SUBSTITUTION"));
    }

    // The string editor's Hex tab takes only bytes that are text: an edit
    // that is not is refused on Next, on Save, on leaving the tab and on
    // closing, the record untouched and the window (but on closing) still
    // on the edit, on its tab.
    void bytesThatAreNotTextAreRefusedOnAStringsHexTab()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        const QString t = f.createTable("strhex", QStringLiteral("id integer primary key, v varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'ab'), (2, 'cd')").arg(t));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        const QString refused = QStringLiteral(
            "The Hex tab holds bytes that are not valid UTF-8 text, which a text value cannot hold as they are: "
            "correct them or undo the edit.");
        // Refusals, told in warning boxes, not error reports.
        prompts->Expect(TPromptKind::Warning); // Next
        prompts->Expect(TPromptKind::Warning); // Save
        prompts->Expect(TPromptKind::Warning); // the Text tab
        prompts->Expect(TPromptKind::Warning); // closing
        QByteArray kept;
        QString tab;
        int recNo = 0;
        bool browsing = false;
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->StringCellEditor, ViewClass::StringHex);
                typeInto(view->HexEditor(), QStringLiteral("ff"));
                w->actNext->trigger();
                w->acSave->trigger();
                w->pgcData->setCurrentIndex(0);
                tab = w->pgcData->tabText(w->pgcData->currentIndex());
                kept = view->HexEditor()->Data();
                recNo = f.ds()->RecNo();
                browsing = f.ds()->State() == TDataSetState::dsBrowse;
            },
            [&] { f.form->OnTextClick(f.cell(0, 1)); });
        QCOMPARE(kept,
                 QByteArray("\xff"
                            "ab"));
        QCOMPARE(tab, QStringLiteral("Hex"));
        QCOMPARE(recNo, 1);
        QVERIFY(browsing);
        QCOMPARE(prompts->Calls.size(), 4);
        for (const TPromptCall &call : std::as_const(prompts->Calls))
            QCOMPARE(call.text, refused);
        QCOMPARE(stored(f, QStringLiteral("select convert_to(v, 'UTF8') from %1 where id = 1").arg(t)),
                 QString::fromLatin1(QByteArray("ab").toHex()));
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
    }

    // Save on the Text tab writes what the memo shows without applying it:
    // an undo after the save still takes the typing back, and closing keeps
    // the value as it was.
    void anUndoAfterSavingOnTheTextTabTakesTheTypingBack()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("MariaDB"));
        const QString t = f.createTable("memosave", QStringLiteral("id integer primary key, m %1").arg(f.backend.text));
        f.exec(QStringLiteral("insert into %1 values (1, 'world')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.txt"));
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        prompts->ExpectQuestion(QMessageBox::Yes);
        QString afterUndo;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo);
                view->DBMemo->moveCursor(QTextCursor::Start);
                typeInto(view->DBMemo, QStringLiteral("hello "));
                w->acSave->trigger();
                QTest::keyClick(view->DBMemo, Qt::Key_Z, Qt::ControlModifier);
                afterUndo = view->DBMemo->toPlainText();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(readFile(out), QByteArray("hello world\r\n"));
        QCOMPARE(afterUndo, QStringLiteral("world"));
        QCOMPARE(f.scalar(QStringLiteral("select m from %1").arg(t)).toString(), QStringLiteral("world"));
    }

    // Save on the Rich tab writes the document shown, the typing included;
    // No on closing still leaves the value as stored.
    void saveOnTheRichTabWritesTheDocumentShown()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("richsave", QStringLiteral("id integer primary key, b blob"));
        const QByteArray rtf("{\\rtf1\\ansi plain}");
        f.insertBlob(t, 1, rtf);
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.rtf"));
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        prompts->ExpectQuestion(QMessageBox::No);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TRichDBViewForm>(w, f.form->LobCellEditor, ViewClass::Rich);
                view->Editor()->moveCursor(QTextCursor::End);
                typeInto(view->Editor(), QStringLiteral(" typed"));
                w->acSave->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QTextDocument saved;
        QVERIFY(ReadRtf(readFile(out), &saved));
        QCOMPARE(saved.toPlainText(), QStringLiteral("plain typed"));
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), rtf);
    }

    // Save on the Xml tab takes source typed into its pane first, as its
    // other commands do; source that is not well-formed saves nothing.
    void saveOnTheXmlTabTakesTheTypedSource()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("xmlsave", QStringLiteral("id integer primary key, b blob"));
        const QByteArray xml("<a><b>1</b></a>");
        f.insertBlob(t, 1, xml);
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString out = QDir(f.dir).filePath(QStringLiteral("out.xml"));
        prompts->ExpectText(TPromptKind::SaveFile, out);
        prompts->Expect(TPromptKind::Information);
        prompts->Expect(TPromptKind::Warning); // the broken source is not saved; closing drops it, as this box says
        prompts->ExpectQuestion(QMessageBox::No);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<TXmlDBViewForm>(w, f.form->LobCellEditor, ViewClass::Xml);
                QAbstractItemModel *tree = view->Tree()->model();
                view->Tree()->setCurrentIndex(tree->index(0, 0, tree->index(0, 0)));
                QCOMPARE(view->Source()->toPlainText(), QStringLiteral("<b>1</b>"));
                view->Source()->selectAll();
                typeInto(view->Source(), QStringLiteral("<b>2</b>"));
                w->acSave->trigger();
                view->Source()->selectAll();
                typeInto(view->Source(), QStringLiteral("<b>3</"));
                w->acSave->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(readFile(out), QByteArray("<a><b>2</b></a>"));
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), xml);
    }

    // Closing with bytes the string Hex tab refuses still asks about the
    // typing the Text tab already put into the field: it is not left
    // pending, to be stored later without an answer.
    void closingWithARefusedHexEditStillAsksAboutTheRest()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("PostgreSQL"));
        const QString t = f.createTable("strhexclose", QStringLiteral("id integer primary key, v varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'ab')").arg(t));
        f.run(QStringLiteral("select * from %1").arg(t));
        prompts->Expect(TPromptKind::Warning);
        prompts->ExpectQuestion(QMessageBox::No);
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *memo = showPage<TMemoDBViewForm>(w, f.form->StringCellEditor, ViewClass::Memo);
                memo->DBMemo->moveCursor(QTextCursor::Start);
                typeInto(memo->DBMemo, QStringLiteral("x"));
                auto *hex = showPage<THexDBViewForm>(w, f.form->StringCellEditor, ViewClass::StringHex);
                QCOMPARE(hex->HexEditor()->Data(), QByteArray("xab"));
                typeInto(hex->HexEditor(), QStringLiteral("ff"));
            },
            [&] { f.form->OnTextClick(f.cell(0, 1)); });
        QVERIFY2(prompts->Calls.at(0).text.contains(QStringLiteral("not valid UTF-8")),
                 qPrintable(prompts->Calls.at(0).text));
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(f.ds()->State(), TDataSetState::dsBrowse);
        QCOMPARE(f.scalar(QStringLiteral("select v from %1").arg(t)).toString(), QStringLiteral("ab"));
    }
    // A string emptied on either tab of the string editor is the empty
    // text, not NULL, whichever client talks to the database.
    void anEmptiedStringIsEmptyTextOnEitherTab_data()
    {
        QTest::addColumn<QString>("backend");
        for (const char *b : {"SQLite", "PostgreSQL", "MariaDB", "OdbcPostgres", "OdbcMariaDB"})
            QTest::newRow(b) << b;
    }
    void anEmptiedStringIsEmptyTextOnEitherTab()
    {
        QFETCH(QString, backend);
        ScriptedPrompts prompts;
        SqlFormFixture f(backend);
        const QString t = f.createTable("strempty", QStringLiteral("id integer primary key, v varchar(20)"));
        f.exec(QStringLiteral("insert into %1 values (1, 'ab'), (2, 'cd')").arg(t));
        f.run(QStringLiteral("select * from %1 order by id").arg(t));
        prompts->ExpectQuestion(QMessageBox::Yes);
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *hex = showPage<THexDBViewForm>(w, f.form->StringCellEditor, ViewClass::StringHex);
                hex->HexEditor()->setFocus();
                QTest::keyClick(hex->HexEditor(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(hex->HexEditor(), Qt::Key_Delete);
            },
            [&] { f.form->OnTextClick(f.cell(0, 1)); });
        f.withEditor(
            f.form->StringCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *memo = showPage<TMemoDBViewForm>(w, f.form->StringCellEditor, ViewClass::Memo);
                memo->DBMemo->setFocus();
                QTest::keyClick(memo->DBMemo, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(memo->DBMemo, Qt::Key_Delete);
            },
            [&] { f.form->OnTextClick(f.cell(1, 1)); });
        for (int id : {1, 2})
            QCOMPARE(stored(f, QStringLiteral("select v from %1 where id = %2").arg(t).arg(id)), QString());
    }

    // A PDF opened with another program from the Open With tab, changed
    // there and loaded back: looking at the PDF tab in between leaves the
    // changed file alone, so the change is what is loaded.
    void thePdfTabLeavesAnOpenWithFileAlone()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("openwith", QStringLiteral("id integer primary key, b blob"));
        f.insertBlob(t, 1, QByteArray("%PDF-1.4 as stored"));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QByteArray changed("%PDF-1.4 changed by the other program");
        // The default temp folder, which the PDF tab writes into too.
        auto *ext = qobject_cast<TExtDBViewForm *>(f.form->LobCellEditor->Selector()->FindFormByClass(ViewClass::Ext));
        QVERIFY(ext);
        const QString tempFile = QDir(ext->deTempFolder->text()).filePath(QStringLiteral("temp.pdf"));
        prompts->ExpectText(TPromptKind::OpenFile, tempFile);
        prompts->ExpectQuestion(QMessageBox::Yes);
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                showPage<TExtDBViewForm>(w, f.form->LobCellEditor, ViewClass::Ext);
                ext->SetProgram(QStringLiteral("/bin/true"));
                ext->edtExt->setText(QStringLiteral(".pdf"));
                ext->btnExe->click();
                QCOMPARE(ext->TempFile(), tempFile);
                writeFile(tempFile, changed);
                showPage<TDBViewForm>(w, f.form->LobCellEditor, ViewClass::Pdf);
                showPage<TDBViewForm>(w, f.form->LobCellEditor, ViewClass::Ext);
                w->acLoad->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), changed);
    }

    // Ctrl+V in the hex pane takes pairs of hex digits; other text is
    // refused with a word instead of being read a digit here and there.
    void pastingTextThatIsNotHexIntoTheHexPaneIsRefused()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("hexpaste", QStringLiteral("id integer primary key, b blob"));
        f.insertBlob(t, 1, QByteArray("ab"));
        f.run(QStringLiteral("select * from %1").arg(t));
        prompts->Expect(TPromptKind::Warning);
        prompts->ExpectQuestion(QMessageBox::Yes);
        QByteArray afterText, afterHex;
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                auto *view = showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                THexEditor *hex = view->HexEditor();
                hex->setFocus();
                QApplication::clipboard()->setText(QStringLiteral("Hello"));
                QTest::keyClick(hex, Qt::Key_V, Qt::ControlModifier);
                afterText = hex->Data();
                QApplication::clipboard()->setText(QStringLiteral("48 65\n0a"));
                QTest::keyClick(hex, Qt::Key_V, Qt::ControlModifier);
                afterHex = hex->Data();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        QCOMPARE(afterText, QByteArray("ab"));
        QCOMPARE(afterHex, QByteArray("He\nab"));
        QVERIFY2(prompts->Calls.at(0).text.contains(QStringLiteral("not pairs of hex digits")),
                 qPrintable(prompts->Calls.at(0).text));
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), QByteArray("He\nab"));
    }

    // Load of a pipe (nothing ever written to it) says it is no regular
    // file, on the Hex and the Text tab, instead of waiting for ever.
    void loadingAPipeIsRefusedInsteadOfWaiting()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        const QString t = f.createTable("pipe", QStringLiteral("id integer primary key, b blob"));
        f.insertBlob(t, 1, QByteArray("ab"));
        f.run(QStringLiteral("select * from %1").arg(t));
        const QString pipe = QDir(f.dir).filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        for (int i = 0; i < 2; ++i) {
            prompts->ExpectText(TPromptKind::OpenFile, pipe);
            prompts->Expect(TPromptKind::Error);
        }
        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                showPage<THexDBViewForm>(w, f.form->LobCellEditor, ViewClass::BlobHex);
                w->acLoad->trigger();
                showPage<TMemoDBViewForm>(w, f.form->LobCellEditor, ViewClass::Memo);
                w->acLoad->trigger();
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 1)); });
        for (int call : {1, 3})
            QVERIFY2(prompts->Calls.at(call).text.contains(QStringLiteral("not a regular file")),
                     qPrintable(prompts->Calls.at(call).text));
        QCOMPARE(f.scalar(QStringLiteral("select b from %1").arg(t)).toByteArray(), QByteArray("ab"));
    }
};

QV_UI_TEST_MAIN(FieldIoTest)
#include "fieldio_test.moc"
