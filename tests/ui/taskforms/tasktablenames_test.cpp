// The import, export and merge forms on tables named t, [t], " t" (a blank
// first) and "t" (with its quotes), side by side in SQLite and PostgreSQL:
// a table picked from the form's own list is the one the run acts on, every
// row of every table checked after each run; a task saved from the form
// reopens on that table and, run by the program, acts on it again.
#include "lob/ULobExportSession.h"
#include "lob/ULobImportSession.h"
#include "support/CmdLineRun.h"
#include "support/ScriptedPrompts.h"
#include "support/TaskFormFixture.h"
#include "support/UiTestMain.h"
#include "ui/taskforms/ULobExportForm.h"
#include "ui/taskforms/ULobImportForm.h"
#include "ui/taskforms/ULobMergeForm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace taskforms;

namespace {

// Builds one table per name in kTables in each backend, each with a different number of rows whose
// data names its table and id. cases_data then drives each form against every name, and each test
// logs on through backend() and picks the table by its text. It then checks either a contents
// snapshot of all four tables or the exported files, so a run that touches a neighbouring table is
// caught. The saved task is loaded into a fresh form and run by the program with cmdLogon's
// arguments, and import deletes its added rows so later cases see the starting data.
const QStringList kTables = {QStringLiteral("t"), QStringLiteral("[t]"), QStringLiteral(" t"), QStringLiteral("\"t\"")};

// Wraps a name as a quoted identifier, doubling each embedded double quote: the name "t" with its
// quotes becomes """t""", [t] becomes "[t]", and the leading blank of " t" stays inside the
// quotes.
QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// The value of row id of a table: it names both.
QByteArray value(const QString &table, int id)
{
    // For table [t] and id 2 this gives the bytes [t]|2, so a row or file that comes from the
    // wrong table shows where it came from.
    return (table + u'|' + QString::number(id)).toUtf8();
}

// table -> its rows (name, data) in id order.
using Contents = QMap<QString, QList<QPair<QString, QByteArray>>>;

}

class TaskTableNamesTest : public QObject {
    Q_OBJECT
    Backend m_sqlite{QStringLiteral("SQLite"), QString()};
    Backend m_pg{QStringLiteral("PostgreSQL"), QString()};

    // Reads all four tables through their quoted names, so comparing two snapshots also covers the
    // tables that were not picked.
    static Contents contents(const Backend &b)
    {
        Contents out;
        for (const QString &t : kTables)
            out[t] = b.rows(quoted(t));
        return out;
    }

    // The program's command-line logon to the backend.
    static QStringList cmdLogon(const Backend &b)
    {
        // SQLite needs only the database file; for PostgreSQL each logon field from
        // privatePostgres() becomes its own name=value argument.
        if (b.isSqlite())
            return {"source_db_type=SQLite", "sqlite_database=" + b.sqliteFile};
        const testenv::Server pg = privatePostgres();
        return {"source_db_type=PostgreSQL",
                "postgres_server=" + pg.host,
                "postgres_port=" + QString::number(pg.port),
                "postgres_username=" + pg.user,
                "postgres_password=" + pg.password,
                "postgres_database=" + pg.database};
    }

    const Backend &backend(bool postgres)
    {
        // Logs on before each use and returns the member itself, so the test sees the tables and
        // file set up in initTestCase.
        const Backend &b = postgres ? m_pg : m_sqlite;
        b.logon();
        return b;
    }

private slots:
    void initTestCase()
    {
        // The file must be set before makeTable runs in the loop below.
        m_sqlite.sqliteFile = testenv::makeTempDir("names") + "/names.db";
        for (const Backend *b : {&m_sqlite, &m_pg}) {
            // Table i gets i + 2 rows: t has 2, [t] 3, " t" 4 and "t" 5, so picking the wrong
            // table changes the counts that export and merge see.
            for (int i = 0; i < kTables.size(); ++i) {
                QList<QByteArray> values;
                for (int id = 1; id <= i + 2; ++id)
                    values << value(kTables[i], id);
                b->makeTable(quoted(kTables[i]), values);
                // The rows above took their ids by hand: new rows take the next.
                if (!b->isSqlite())
                    b->exec({QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), 100)")
                                 .arg(quoted(kTables[i]))});
            }
        }
    }

    void cleanupTestCase()
    {
        // Only the PostgreSQL tables are dropped here; the SQLite tables live in the file under
        // makeTempDir.
        for (const QString &t : kTables)
            m_pg.drop(quoted(t));
    }

    void cases_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("table");
        // Eight rows, SQLite first; the angle brackets in each row name keep the blank of " t"
        // visible in the test output.
        for (const bool postgres : {false, true})
            for (const QString &t : kTables)
                QTest::newRow(qPrintable(QString(postgres ? "PostgreSQL " : "SQLite ") + "<" + t + ">"))
                    << postgres << t;
    }

    void importPickedTable_data() { cases_data(); }
    void importPickedTable()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, table);
        const Backend &b = backend(postgres);
        // Every expected change is appended to this snapshot, so the final compare also proves the
        // other three tables were left alone.
        Contents expected = contents(b);
        const QString in = testenv::makeTempDir("in");
        writeAll(in + "/new.dat", "new");

        ScriptedPrompts prompts;
        auto form = openOn<TLobImportForm>(b.schema(), QStringLiteral("t"));
        choose(form->cbTable, table);
        // The field lists must follow the picked table.
        QCOMPARE(form->cbLobField->currentText(), QStringLiteral("data"));
        choose(form->cbNameField, QStringLiteral("name"));
        form->edtLoadFolder->setText(in);
        form->btnImport->click();
        // The last output line must report one imported file; on failure the whole output is
        // shown.
        QVERIFY2(kSummary.match(lastLine(form->memOutput)).captured(1) == u"1",
                 qPrintable(form->memOutput->toPlainText()));
        // The new row takes an id above the existing ones, so in id order it comes last.
        expected[table] << QPair<QString, QByteArray>(QStringLiteral("new"), "new");
        QCOMPARE(contents(b), expected);

        // Saved and reopened: the same table, shown and run.
        const QString task = testenv::makeTempDir("task") + "/task.ilt";
        form->Session()->SaveToFile(task);
        auto again = std::make_unique<TLobImportForm>();
        again->InitLists();
        again->LoadTask(task);
        // Loading must restore the exact name, including the brackets, blank or quotes.
        QCOMPARE(again->cbTable->currentText(), table);
        again->ControlsToSession();
        // Moving the controls back into the session must find nothing changed, which shows that
        // every setting survived the save and load.
        QVERIFY(!again->Session()->IsChanged());
        const QString log = QFileInfo(task).path() + "/run.log";
        const cmdline::RunResult r = cmdline::runTask(cmdLogon(b), task, log);
        QVERIFY2(r.exitCode == 0, qPrintable(cmdline::logLines(log).join('\n')));
        // The program's run adds a second row with the same name and data.
        expected[table] << QPair<QString, QByteArray>(QStringLiteral("new"), "new");
        QCOMPARE(contents(b), expected);
        // Removes both added rows so the next case starts from the original data.
        b.exec({"delete from " + quoted(table) + " where name = 'new'"});
    }

    void exportPickedTable_data() { cases_data(); }
    void exportPickedTable()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, table);
        const Backend &b = backend(postgres);
        // The expected files are 1.dat, 2.dat and so on in row order, each holding that row's
        // data; " t", for example, gives four files.
        const auto stored = b.rows(quoted(table));
        const int rows = int(stored.size());
        QMap<QString, QByteArray> files;
        for (int i = 0; i < rows; ++i)
            files.insert(QStringLiteral("%1.dat").arg(i + 1), stored[i].second);

        ScriptedPrompts prompts;
        auto form = openOn<TLobExportForm>(b.schema(), QStringLiteral("t"));
        choose(form->cbTable, table);
        const QString out = testenv::makeTempDir("out");
        form->deSaveTo->setText(out);
        form->btnExport->click();
        QCOMPARE(testenv::fileTree(out), files);
        QVERIFY2(kSummary.match(lastLine(form->memOutput)).captured(1) == QString::number(rows),
                 qPrintable(form->memOutput->toPlainText()));

        const QString task = testenv::makeTempDir("task") + "/task.elt";
        form->Session()->SaveToFile(task);
        auto again = std::make_unique<TLobExportForm>();
        again->InitLists();
        again->LoadTask(task);
        QCOMPARE(again->cbTable->currentText(), table);
        again->ControlsToSession();
        QVERIFY(!again->Session()->IsChanged());
        // Emptying the folder means the program's run has to write every file again itself.
        QVERIFY(QDir(out).removeRecursively() && QDir().mkpath(out));
        const QString log = QFileInfo(task).path() + "/run.log";
        const cmdline::RunResult r = cmdline::runTask(cmdLogon(b), task, log);
        QVERIFY2(r.exitCode == 0, qPrintable(cmdline::logLines(log).join('\n')));
        QCOMPARE(testenv::fileTree(out), files);
    }

    void mergePickedTable_data() { cases_data(); }
    void mergePickedTable()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, table);
        const Backend &b = backend(postgres);
        QByteArray merged;
        // The expected merge is each row's data in id order followed by CR LF; for [t] that is
        // [t]|1, [t]|2 and [t]|3, each ending in CR LF.
        for (const auto &row : b.rows(quoted(table)))
            merged += row.second + "\r\n";

        ScriptedPrompts prompts;
        TLobMergeForm form;
        form.InitLists();
        form.show();
        choose(form.cbTable, table);
        QCOMPARE(form.cbLobField->currentText(), QStringLiteral("data"));
        // The order by in the where text fixes the row order, so the file can be compared byte for
        // byte.
        form.memWhere->setPlainText(QStringLiteral("id > 0 order by id"));
        const QString target = testenv::makeTempDir("merge") + "/all.bin";
        form.edtSaveFile->setText(target);
        form.btnSave->click();
        QCOMPARE(readAll(target), merged);
    }
};

QV_UI_TEST_MAIN(TaskTableNamesTest)
#include "tasktablenames_test.moc"
