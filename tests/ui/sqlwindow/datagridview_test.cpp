// The grid model under a real table view (offscreen): the view fetches only
// what it shows, and a typed cell is posted when the editor closes with Enter.
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "platform/dac/UniConnection.h"
#include "support/UiTestMain.h"

#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

class DataGridViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The temporary folder is a member, so it lives as long as the test object and holds the
        // database for both tests.
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("grid.db"));
        m_conn.SetDatabase(m_file);
        m_conn.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        m_conn.Connect();
        m_conn.ExecSQL(QStringLiteral("create table t (id integer primary key, name varchar(20), data blob)"));
        // A recursive CTE inserts 100000 rows with ids 1 to 100000, each carrying a 1000-byte
        // zeroblob. Reading all of them would show plainly in RowsRead.
        m_conn.ExecSQL(QStringLiteral(
            "insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
            "select i, 'row ' || i, zeroblob(1000) from n"));
    }

    void theViewFetchesOnlyWhatItShows()
    {
        TDataSet ds;
        // Set before Open, so rows are read 50 at a time.
        ds.SetPageSize(50);
        TDataGridModel model;
        // The model is bound to the dataset before it opens, so it follows the open.
        model.SetDataSet(&ds);
        QTableView view;
        view.setModel(&model);
        view.resize(600, 400);
        ds.SetConnection(&m_conn);
        ds.SetSQL(QStringLiteral("select * from t order by id"));
        ds.Open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // After the first paint, at most 200 rows have been read, which is four pages of 50 for a
        // view about 400 pixels high.
        QVERIFY2(ds.RowsRead() <= 200, qPrintable(QString::number(ds.RowsRead())));
        // Scrolling to the bottom fetches further pages, but only a few: more than the first page
        // and far fewer than all 100000 rows.
        view.scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY(ds.RowsRead() > 50);
        QVERIFY(ds.RowsRead() < 1000);
    }

    void aTypedCellIsPostedWhenTheEditorClosesWithEnter()
    {
        TDataSet ds;
        TDataGridModel model;
        model.SetDataSet(&ds);
        QTableView view;
        view.setModel(&model);
        ds.SetConnection(&m_conn);
        ds.SetSQL(QStringLiteral("select * from t where id <= 3 order by id"));
        ds.Open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Row 1 is id 2, and column 2 is its blob, which has no in-place editor.
        QVERIFY(!(model.flags(model.index(1, 2)) & Qt::ItemIsEditable)); // the BLOB cell takes no typing
        // The name of id 2.
        const QModelIndex cell = model.index(1, 1);
        view.setCurrentIndex(cell);
        view.edit(cell);
        // The view's in-place editor, which the line edit delegate creates.
        auto *editor = view.findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Back in browse after Return, so the edit was posted rather than left pending.
        QCOMPARE(ds.State(), TDataSetState::dsBrowse);
        // A separate Qt connection reads the file, so the check sees what was written to disk.
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        check.setDatabaseName(m_file);
        QVERIFY(check.open());
        {
            QSqlQuery q(check);
            QVERIFY(q.exec(QStringLiteral("select name from t where id = 2")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("typed"));
        }
        check.close();
        // Drops this handle first; removeDatabase warns while a handle to the connection still
        // exists.
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    // Declared after m_dir, so it is built after the folder exists and destroyed before the folder
    // is removed.
    TUniConnection m_conn{QStringLiteral("SQLite")};
};

QV_UI_TEST_MAIN(DataGridViewTest)
#include "datagridview_test.moc"
