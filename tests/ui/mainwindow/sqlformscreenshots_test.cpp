// Pictures of the SQL window with a large-object result, with a refused
// value in its grid, and of the field editor on one of its cells. scripts/screenshots.sh saves them to
// docs/screenshots; under ctest they go to a temporary folder.
#include "gui/UScreenshot.h"
#include "lob/UQuorvane.h"
#include "support/MainFormFixture.h"
#include "support/ScreenshotFolder.h"
#include "support/SqlFormFixture.h"
#include "support/SqlGridUser.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/logon/ULogonFormRegistry.h"
#include "ui/mainwindow/UMainForm.h"

#include <QBuffer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSplitter>

class SqlFormScreenshotsTest : public QObject {
    Q_OBJECT
    QString m_folder;

    // Makes a small 48×32 PNG in memory: a filled background with a yellow 20×12 rectangle at (8,
    // 8). The image views then have real, decodable picture data to draw.
    static QByteArray png()
    {
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(QColor(70, 130, 180));
        // The QPainter is a temporary, so painting ends with this statement, before the image is
        // saved.
        QPainter(&image).fillRect(8, 8, 20, 12, Qt::yellow);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer writes straight into bytes and has to be open for writing before image.save
        // can use it.
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private slots:
    void initTestCase() { m_folder = screenshotFolder(); }

    void queryTabWithLargeObjectsAndTheFieldEditor()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        f.exec(QStringLiteral("create table pictures (id integer primary key, name varchar(30), b blob, notes text)"));
        // One name per row, ids 1 to 5 in this order.
        const char *names[] = {"harbour.png", "empty", "notes only", "logo.png", "report.pdf"};
        for (int i = 0; i < 5; ++i) {
            // i 1 and 2 (ids 2 and 3) get a null byte array, i 4 gets bytes starting like a PDF,
            // and the rest get the PNG.
            QVariant value = i == 1 || i == 2 ? QVariant(QMetaType(QMetaType::QByteArray))
                                              : QVariant(i == 4 ? QByteArray("%PDF-1.4\n...") : png());
            f.insertBlob(QStringLiteral("pictures"), i + 1, value);
            // %1 is the name and %2 is an optional notes clause, added for i 2 and 3. For example,
            // i = 2 gives "update pictures set name = 'notes only' , notes = 'seen' where id = 3".
            f.exec(QStringLiteral("update pictures set name = '%1' %2 where id = %3")
                       .arg(QString::fromLatin1(names[i]),
                            i == 2 || i == 3 ? QStringLiteral(", notes = 'seen'") : QString())
                       .arg(i + 1));
        }
        // A fixed window size, so the pictures come out at the same size on every run.
        f.form->resize(760, 460);
        f.run(QStringLiteral("select * from pictures"));
        // A short wait lets the grid paint before the capture.
        QTest::qWait(20);
        SaveScreenshot(f.form.get(), m_folder + QStringLiteral("/sql-query-blob.png"));
        // Proves the capture was written as a readable image.
        QVERIFY(!QImage(m_folder + QStringLiteral("/sql-query-blob.png")).isNull());

        f.withEditor(
            f.form->LobCellEditor,
            [&](TCommonFieldEditForm *w) {
                QTest::qWait(20);
                SaveScreenshot(w, m_folder + QStringLiteral("/field-editor.png"));
            },
            [&] { f.form->grdDataCellClick(f.cell(0, 2)); });
        QVERIFY(!QImage(m_folder + QStringLiteral("/field-editor.png")).isNull());

        // A script stopped by its failing statement: the message pane in red.
        f.run(QStringLiteral(
            "update pictures set notes = 'checked' where id = 1;\ninsert into missing_table values (1);\n"
            "delete from pictures;"));
        QTest::qWait(20);
        SaveScreenshot(f.form.get(), m_folder + QStringLiteral("/sql-script-error.png"));
    }

    // A typed value that does not convert, refused on Return: the row in
    // edit, the text still in its editor.
    void aRefusedValueInItsEditor()
    {
        ScriptedPrompts prompts;
        SqlFormFixture f(QStringLiteral("SQLite"));
        modalBoxes(prompts, f);
        const QString t = createPkTable(f, QStringLiteral("shotpk"));
        f.form->resize(702, 495);
        showTenRows(f, t);
        f.form->activateWindow();
        // Key clicks reach the grid only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        f.grid()->setFocus();
        GridUser u{f};
        // Row 4, column 1 is selected, F2 opens its editor, and Ctrl+A replaces its text with
        // "A10". Tab then moves to the next column, where "abc" replaces the text in the same way.
        u.click(4, 1);
        u.key(Qt::Key_F2);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("A10"));
        u.key(Qt::Key_Tab);
        u.key(Qt::Key_A, Qt::ControlModifier);
        u.type(QStringLiteral("abc"));
        // "abc" does not convert, so Return is expected to raise an Error prompt instead of
        // posting.
        prompts->Expect(TPromptKind::Error);
        u.key(Qt::Key_Return);
        // After the refusal, the editor is still there and keeps the focus, which is what the
        // picture is meant to show.
        QVERIFY(u.editor() && u.editor()->hasFocus());
        QTest::qWait(20);
        SaveScreenshot(f.form.get(), m_folder + QStringLiteral("/sql-grid-refused-value.png"));
        QVERIFY(!QImage(m_folder + QStringLiteral("/sql-grid-refused-value.png")).isNull());
        // Drops the unposted row, so the fixture is torn down with no edit pending.
        f.form->DropChanges();
    }

    void mainWindowWithAQueryTab()
    {
        // The file database is filled through its own named Qt connection inside this block. The
        // connection is closed and removed before the application opens the same file.
        const QString file = testenv::makeTempDir("shots") + QStringLiteral("/shots.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shots"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral(
                "create table pictures (id integer primary key, name varchar(30), photo blob, caption text)")));
            q.prepare(QStringLiteral("insert into pictures values (?, ?, ?, ?)"));
            const char *names[] = {"harbour.png", "market.png", "no photo", "station.png"};
            for (int i = 0; i < 4; ++i) {
                q.addBindValue(i + 1);
                q.addBindValue(QString::fromLatin1(names[i]));
                // Row 3 gets a null photo and all other rows get the PNG. Captions go only to odd
                // i (ids 2 and 4); the rest stay null strings.
                q.addBindValue(i == 2 ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(png()));
                q.addBindValue(i % 2 ? QVariant(QStringLiteral("seen from the pier"))
                                     : QVariant(QMetaType(QMetaType::QString)));
                QVERIFY(q.exec());
            }
            // finish releases the prepared query's result before the database is closed.
            q.finish();
            db.close();
        }
        // Removed only after the block has destroyed every handle to it, since Qt warns about
        // removing a connection that is still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("shots"));
        ScriptedPrompts prompts;
        ScriptedLogon logon;
        logon.installOnApp();
        logon.sqlite(file);
        {
            TMainForm form;
            form.resize(900, 600);
            form.show();
            form.actLogon->trigger();
            form.actNewSql->trigger();
            // actNewSql leaves the new SQL window as the active subwindow, and the cast fails for
            // any other widget.
            auto *sql = qobject_cast<TSqlForm *>(form.MDIClient->activeSubWindow()->widget());
            QVERIFY(sql);
            sql->edtSql->setPlainText(QStringLiteral("select * from pictures"));
            sql->actRunSql->trigger();
            QTest::qWait(50);
            SaveScreenshot(&form, m_folder + QStringLiteral("/main-window-query.png"));
            // All four inserted rows reached the grid of the window that was pictured.
            QCOMPARE(sql->GridModel->rowCount(), 4);
            form.actLogoff->trigger();
        }
        TQuorvane::SetLogonDialog({});
        delete AppInstance;
    }
};

QV_UI_TEST_MAIN(SqlFormScreenshotsTest)
#include "sqlformscreenshots_test.moc"
