// The create-table dialog as a user drives it: the grids follow the
// database type's creator, the first problem of the input is told with its
// cell selected, View SQL shows the statements, OK creates the table on the
// live databases (checked from a separate connection) and a failing create
// keeps the dialog open with the red message.
#include "db/UCreateTableCommand.h"
#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "platform/dac/UniConnection.h"
#include "shell/UDataStructUtil.h"
#include "support/LiveServers.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/UiTestMain.h"
#include "ui/mainwindow/UCreateTableDlg.h"
#include "ui/mainwindow/USqlMessageForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <memory>

// One grid row as the test types it: name, type, primary key, auto increment, not null.
struct Row {
    // name and type go into the field-name and data-type cells as typed, blanks included.
    QString name, type;
    // Only the first leading members are usually given, so {"id", "INTEGER", true} is a key that
    // is neither auto-increment nor explicitly not-null.
    bool pk = false, autoInc = false, notNull = false;
};
// Needed so QList<Row> can serve as a QTest data column.
Q_DECLARE_METATYPE(Row)

namespace {
using Dlg = TCreateTableDlg;

// The cell must already hold an item; rows added with the insert buttons are expected to have one
// in every column.
void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->item(row, column)->setText(text);
}
void setCheck(QTableWidget *grid, int row, int column, bool on)
{
    grid->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Selects the last row so the insert button appends after it; on an empty grid the row is -1 and
// the new row becomes row 0. Not-null is set before key and auto-increment, and is forced on for a
// key, because clearing not-null clears both of them.
void addRow(Dlg &d, const Row &r)
{
    d.grdColumns->setCurrentCell(d.grdColumns->rowCount() - 1, 0);
    d.btnInsertColumn->click();
    const int row = d.grdColumns->rowCount() - 1;
    setCell(d.grdColumns, row, Dlg::clmFieldName, r.name);
    setCell(d.grdColumns, row, Dlg::clmDataType, r.type);
    setCheck(d.grdColumns, row, Dlg::clmNotNull, r.notNull || r.pk);
    setCheck(d.grdColumns, row, Dlg::clmPK, r.pk);
    setCheck(d.grdColumns, row, Dlg::clmAutoInc, r.autoInc);
}

// Same append-at-end pattern for the index grid. The kind is written as text: "UNIQUE" by default,
// or "NON_UNIQUE".
void addIndex(Dlg &d, const QString &name, const QString &columns, const QString &kind = "UNIQUE")
{
    d.grdIndexes->setCurrentCell(d.grdIndexes->rowCount() - 1, 0);
    d.btnInsertIndex->click();
    const int row = d.grdIndexes->rowCount() - 1;
    setCell(d.grdIndexes, row, Dlg::clmIndexName, name);
    setCell(d.grdIndexes, row, Dlg::clmColumns, columns);
    setCell(d.grdIndexes, row, Dlg::clmIndexType, kind);
}

// Collects one column's texts top to bottom; every row must have an item in that column.
QStringList column(QTableWidget *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, c)->text();
    return out;
}

// Appends a random number below 1000000, so runs against the shared servers rarely meet a leftover
// table. For example, "qv_dlg17_create" can become "qv_dlg17_create_4711".
QString uniqueTable(const char *stem)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(QRandomGenerator::global()->bounded(1000000));
}

struct LiveCase {
    QString type;   // database type name
    QString driver; // Qt SQL driver of the check connection
    QList<Row> rows;
};

// "SQLite" opens the given file. "PostgreSQL" uses the PostgreSQL server, and any other type, such
// as "Mysql", uses the MariaDB server. The connection is opened before the caller builds its
// creator.
void connectTo(TUniConnection *c, const QString &type, const QString &sqliteFile)
{
    if (type == QLatin1String("SQLite"))
        testenv::useSqliteFile(*c, sqliteFile);
    else
        testenv::useServer(*c, type == QLatin1String("PostgreSQL") ? testenv::postgres() : testenv::mariadb());
    c->Connect();
}
}

// m_sqlite is one SQLite creator shared by the dialogs that need no database. m_watchers holds the
// timers returned by onNextModal; cleanup deletes those still alive, so a watcher that never fired
// cannot act on the next test's dialog.
class CreateTableDlgTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TTableCreator> m_sqlite;
    QList<QPointer<QTimer>> m_watchers;

    // The dialog is shown so that focus and visibility checks behave as on screen. Without a
    // dictionary, it works from the creator alone.
    std::unique_ptr<Dlg> sqliteDialog()
    {
        auto d = std::make_unique<Dlg>();
        d->SetTableCreator(m_sqlite.get());
        d->SetDBDictionary(nullptr);
        d->show();
        return d;
    }

private slots:
    void initTestCase()
    {
        // Registers the dialog before TCreateTableCommand or ShowTableStruct is used.
        RegisterCreateTableDlg();
        m_sqlite.reset(TDBObjectFactory::CreateTableCreator("SQLite"));
    }
    void cleanup()
    {
        // QPointer turns into null once a timer is already gone, and deleting null does nothing.
        for (const QPointer<QTimer> &t : m_watchers)
            delete t.data();
        m_watchers.clear();
    }

    // limit is the longest allowed name and reserve is the room kept for the suffix. "CUSTOMERID"
    // with limit 10 and reserve 4 is cut to 10 - 4 = 6 characters, "CUSTOM", and then takes "_1".
    // A tail that is not a number starts a new series on the cut name.
    void nextSeriesName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("reserve");
        QTest::addColumn<QString>("next");
        QTest::newRow("short name grows") << "ID" << 255 << 4 << "ID_1";
        QTest::newRow("and grows again") << "ID_1" << 255 << 4 << "ID_1_1";
        QTest::newRow("long name cut") << "CUSTOMERID" << 10 << 4 << "CUSTOM_1";
        QTest::newRow("series counts on") << "CUSTOM_1" << 10 << 4 << "CUSTOM_2";
        QTest::newRow("past nine") << "CUSTOM_9" << 10 << 4 << "CUSTOM_10";
        QTest::newRow("tail not a number") << "CUSTOM_AB" << 10 << 4 << "CUSTOM_1";
        QTest::newRow("exactly the cut") << "CUSTOM" << 10 << 4 << "CUSTOM_1";
    }
    void nextSeriesName()
    {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(int, reserve);
        QFETCH(QString, next);
        QCOMPARE(GetNextSeriesName(name, limit, reserve), next);
    }

    // An empty message means validation passes. An empty tab means focus should land on the
    // table-name edit. A row of -1 skips the cell check.
    void validation_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("indexes"); // name=columns
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tab"); // "" when the name edit is meant
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // A primary-key INTEGER column, so that rows other than the one under test are valid.
        const Row id{"id", "INTEGER", true};
        QTest::newRow("blank name") << "  " << QList<Row>{id} << QStringList() << "Please input Table Name"
                                    << "" << -1 << -1;
        QTest::newRow("bad table name") << "a b" << QList<Row>{id} << QStringList()
                                        << "Table Name can not contain char \"    \"."
                                        << "" << -1 << -1;
        QTest::newRow("no rows") << "t" << QList<Row>{} << QStringList() << "No Field, Please add"
                                 << "tsColumns" << -1 << -1;
        // A name of only blanks counts as blank, on row 2 (index 1), column 0.
        QTest::newRow("blank field name")
            << "t" << QList<Row>{id, {" ", "TEXT"}} << QStringList() << "Please input Field Name, Row: 2"
            << "tsColumns" << 1 << 0;
        QTest::newRow("bad field name") << "t" << QList<Row>{{"a(b", "TEXT"}} << QStringList()
                                        << "Field Name can not contain char \" (  \". Row: 1"
                                        << "tsColumns" << 0 << 0;
        // Kept as name=value lines, "a=b" would be read as column "a" of type "b=blob".
        QTest::newRow("= in a field name") << "t" << QList<Row>{id, {"a=b", "blob"}} << QStringList()
                                           << "Field Name can not contain char \" =  \". Row: 2"
                                           << "tsColumns" << 1 << 0;
        QTest::newRow("no data type") << "t" << QList<Row>{id, {"x", ""}} << QStringList()
                                      << "Please select Data Type, Row: 2"
                                      << "tsColumns" << 1 << 1;
        // " id " is trimmed before comparing, so it clashes with row 1's "id". The selection goes
        // to the later row.
        QTest::newRow("duplicate columns") << "t" << QList<Row>{id, {"x", "TEXT"}, {" id ", "TEXT"}} << QStringList()
                                           << "Duplicate column name \"id\" at row 1 and row 3"
                                           << "tsColumns" << 2 << 0;
        QTest::newRow("key on a BLOB") << "t" << QList<Row>{{"body", "blob", true}} << QStringList()
                                       << "can not set primary key to data type blob"
                                       << "tsColumns" << 0 << 4;
        // The index line "=id" gives an empty name with columns "id".
        QTest::newRow("blank index name")
            << "t" << QList<Row>{id} << QStringList{"=id"} << "Please input Index Name, Row: 1"
            << "tsIndexes" << 0 << 0;
        // "ix=" gives name "ix" and empty columns.
        QTest::newRow("index without columns") << "t" << QList<Row>{id} << QStringList{"ix=", }
                                               << "Please input Columns, Row: 1" << "tsIndexes" << 0 << 1;
        QTest::newRow("duplicate index") << "t" << QList<Row>{id} << QStringList{"ix=id", "ix=id"}
                                         << "Duplicate index name \"ix\" at row 1 and row 2"
                                         << "tsIndexes" << 1 << 0;
        // The description's name lists ignore case: two such rows would share one entry.
        QTest::newRow("Id and id") << "t" << QList<Row>{{"Id", "INTEGER", true}, {"x", "TEXT"}, {"id", "TEXT"}}
                                   << QStringList() << "Duplicate column name \"id\" at row 1 and row 3"
                                   << "tsColumns" << 2 << 0;
        QTest::newRow("IX and ix") << "t" << QList<Row>{id} << QStringList{"IX=id", "ix=id"}
                                   << "Duplicate index name \"ix\" at row 1 and row 2"
                                   << "tsIndexes" << 1 << 0;
        // Names that differ beyond case pass, and an index may name a column in any case.
        QTest::newRow("distinct names pass")
            << "t" << QList<Row>{{"Id", "INTEGER", true}, {"id2", "TEXT"}} << QStringList{"ix=id2", "ix2=Id"} << ""
            << "" << -1 << -1;
    }
    void validation()
    {
        QFETCH(QString, table);
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, indexes);
        QFETCH(QString, message);
        QFETCH(QString, tab);
        QFETCH(int, row);
        QFETCH(int, column);
        ScriptedPrompts prompts;
        auto d = sqliteDialog();
        d->edtTableName->setText(table);
        for (const Row &r : rows)
            addRow(*d, r);
        for (const QString &line : indexes)
            addIndex(*d, line.section('=', 0, 0), line.section('=', 1));
        // Clears the selection and returns to the first tab, so the checks below show that
        // ValidateInput itself moved them.
        d->grdColumns->setCurrentCell(-1, -1);
        d->pcTable->setCurrentIndex(0);
        // The message prompt is announced only for failing cases; a passing case must show
        // nothing.
        if (!message.isEmpty())
            prompts->Expect(TPromptKind::Information);
        // ValidateInput returns true exactly when no message is expected.
        QCOMPARE(d->ValidateInput(), message.isEmpty());
        if (message.isEmpty())
            return;
        QCOMPARE(prompts->Last().text, message);
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        if (tab.isEmpty()) {
            QCOMPARE(d->focusWidget(), d->edtTableName);
            return;
        }
        QCOMPARE(d->pcTable->currentWidget()->objectName(), tab);
        auto *grid = tab == "tsColumns" ? d->grdColumns : d->grdIndexes;
        if (row >= 0) {
            QCOMPARE(grid->currentRow(), row);
            QCOMPARE(grid->currentColumn(), column);
        }
    }

    // An index "ix=1" on "id" would be read as index "ix" on a column "1=id".
    void anEqualsSignInAnIndexNameIsRefused()
    {
        ScriptedPrompts prompts;
        prompts->Expect(TPromptKind::Information);
        auto d = sqliteDialog();
        d->edtTableName->setText(QStringLiteral("t"));
        addRow(*d, {"id", "INTEGER"});
        // The index name carries '=' while its columns are valid, so only the name check can fail.
        addIndex(*d, QStringLiteral("ix=1"), QStringLiteral("id"));
        QVERIFY(!d->ValidateInput());
        QCOMPARE(prompts->Last().text, QStringLiteral("Index Name can not contain char \" =  \". Row: 1"));
        QCOMPARE(d->pcTable->currentWidget()->objectName(), QStringLiteral("tsIndexes"));
    }

    // Each row gives whether the auto-increment, default-value and not-null columns are shown for
    // that database type. Among these types, only SQLite offers auto-increment, and only DBF hides
    // not-null.
    void gridsFollowTheCreatorsCapabilities_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("autoInc");
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<bool>("notNull");
        QTest::newRow("SQLite") << "SQLite" << true << true << true;
        QTest::newRow("PostgreSQL") << "PostgreSQL" << false << true << true;
        QTest::newRow("Access") << "Access" << false << false << true;
        QTest::newRow("DBF") << "DBF" << false << false << false;
    }
    void gridsFollowTheCreatorsCapabilities()
    {
        QFETCH(QString, type);
        QFETCH(bool, autoInc);
        QFETCH(bool, defaults);
        QFETCH(bool, notNull);
        // The creator is owned here and must outlive the dialog that points to it.
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(type));
        Dlg d;
        d.SetTableCreator(creator.get());
        QCOMPARE(!d.grdColumns->isColumnHidden(Dlg::clmAutoInc), autoInc);
        QCOMPARE(!d.grdColumns->isColumnHidden(Dlg::clmDefaultValue), defaults);
        QCOMPARE(!d.grdColumns->isColumnHidden(Dlg::clmNotNull), notNull);
        // Tab 1 holds the indexes; it is visible only when the creator supports them.
        QCOMPARE(d.pcTable->isTabVisible(1), creator->SupportsIndexes());
    }

    void proposedColumnsAreCleanedAndMadeUnique()
    {
        auto d = sqliteDialog();
        // The first three share a name, and one has no type. The last has blanks and punctuation.
        QStringList fields{"ID=INTEGER", "ID=", "ID=TEXT", " a.b (c) =BLOB"};
        d->SetTableName(" my table ");
        d->SetFieldList(&fields);
        d->LoadFieldList();
        QCOMPARE(d->GetTableName(), QStringLiteral("my_table"));
        // Repeats take the series ID_1, then ID_1_1. Blanks are trimmed and dots and brackets turn
        // into underscores.
        QCOMPARE(column(d->grdColumns, Dlg::clmFieldName), (QStringList{"ID", "ID_1", "ID_1_1", "a_b_c"}));
        // A blank type becomes NVARCHAR(255) under the SQLite creator.
        QCOMPARE(column(d->grdColumns, Dlg::clmDataType), (QStringList{"INTEGER", "NVARCHAR(255)", "TEXT", "BLOB"}));

        // Ten characters at most: the series is cut to fit.
        std::unique_ptr<TTableCreator> dbf(TDBObjectFactory::CreateTableCreator("DBF"));
        d->SetTableCreator(dbf.get());
        // fields keeps its address, so loading again reads the three new entries under the DBF
        // creator.
        fields = QStringList{"CUSTOMERID=", "CUSTOMERID=", "CUSTOMERID="};
        d->LoadFieldList();
        // The first name fits in ten characters; the repeats are cut to "CUSTOM" and counted on.
        QCOMPARE(column(d->grdColumns, Dlg::clmFieldName), (QStringList{"CUSTOMERID", "CUSTOM_1", "CUSTOM_2"}));
    }

    void clearingNotNullClearsKeyAndIdentity()
    {
        auto d = sqliteDialog();
        // A key with auto-increment, so both boxes start checked.
        addRow(*d, {"id", "INTEGER", true, true});
        setCheck(d->grdColumns, 0, Dlg::clmNotNull, false);
        QCOMPARE(d->grdColumns->item(0, Dlg::clmPK)->checkState(), Qt::Unchecked);
        QCOMPARE(d->grdColumns->item(0, Dlg::clmAutoInc)->checkState(), Qt::Unchecked);
    }

    void rowButtonsInsertAfterTheSelectionAndDeleteIt()
    {
        ScriptedPrompts prompts;
        auto d = sqliteDialog();
        // On an empty grid, delete does nothing and shows no prompt, since none is announced yet.
        d->btnDeleteColumn->click(); // empty grid: nothing happens
        d->btnInsertColumn->click();
        setCell(d->grdColumns, 0, 0, "a");
        d->btnInsertColumn->click();
        setCell(d->grdColumns, 1, 0, "c");
        d->grdColumns->setCurrentCell(0, 0);
        // With row 0 selected, the new row goes in at index 1 and pushes "c" down to row 2.
        d->btnInsertColumn->click();
        setCell(d->grdColumns, 1, 0, "b");
        QCOMPARE(column(d->grdColumns, 0), (QStringList{"a", "b", "c"}));
        d->grdColumns->setCurrentCell(1, 0);
        d->btnDeleteColumn->click();
        QCOMPARE(column(d->grdColumns, 0), (QStringList{"a", "c"}));
        // With no selection, delete refuses with an information prompt instead of removing a row.
        d->grdColumns->setCurrentCell(-1, -1);
        prompts->Expect(TPromptKind::Information);
        d->btnDeleteColumn->click();
        QCOMPARE(prompts->Last().text, QStringLiteral("Please select the COLUMN you want to delete."));
        d->btnInsertIndex->click();
        d->grdIndexes->setCurrentCell(-1, -1);
        prompts->Expect(TPromptKind::Information);
        d->btnDeleteIndex->click();
        QCOMPARE(prompts->Last().text, QStringLiteral("Please select the INDEX you want to delete."));
        // A fresh index row starts as UNIQUE.
        QCOMPARE(d->grdIndexes->item(0, Dlg::clmIndexType)->text(), QStringLiteral("UNIQUE"));
    }

    void viewSqlShowsTheStatementsWithoutValidating()
    {
        auto d = sqliteDialog();
        d->edtTableName->setText("people");
        addRow(*d, {"id", "INTEGER", true, true});
        addRow(*d, {"photo", "BLOB"});
        addIndex(*d, "ix_photo", "photo", "NON_UNIQUE");
        // Switching to the SQL view builds the statements without ValidateInput; the button then
        // reads "View SQL".
        d->pmiViewSQL->trigger();
        QCOMPARE(d->btnChangeView->text(), QStringLiteral("View SQL"));
        QVERIFY(d->pnlSql->isVisible());
        QVERIFY(!d->pnlDesign->isVisible());
        const QString sql = d->synSql->toPlainText();
        const QStringList lines = sql.split('\n');
        // The SQLite creator quotes names in brackets and puts the key and auto-increment on the
        // column line.
        QCOMPARE(lines.mid(0, 4),
                 (QStringList{"create table [people] (", "[id] INTEGER not null  PRIMARY KEY AUTOINCREMENT,",
                              "[photo] BLOB", ")"}));
        QCOMPARE(lines.value(4), QStringLiteral("create index ix_photo_people on [people] ([photo])"));
        d->pmiViewForm->trigger();
        QCOMPARE(d->btnChangeView->text(), QStringLiteral("View Form"));
        QVERIFY(d->pnlDesign->isVisible());
        // No name and no rows: the preview shows what the grids hold.
        d->edtTableName->clear();
        d->grdColumns->setRowCount(0);
        d->grdIndexes->setRowCount(0);
        d->pmiViewSQL->trigger();
        QVERIFY(d->synSql->toPlainText().startsWith("create table"));
    }

    // "id, title" as one would type a list: the blank after the comma is no
    // part of the next column's name, which every dialect quotes.
    void indexColumnsTypedWithBlanksNameTheColumns_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("columns");
        // The expected column list each dialect ends its create-index line with, quoted in its own
        // style.
        QTest::newRow("SQLite") << "SQLite"
                                << "([id],[title])";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "(\"id\",\"title\")";
        QTest::newRow("MariaDB") << "MySQL"
                                 << "(`id`,`title`)";
    }
    void indexColumnsTypedWithBlanksNameTheColumns()
    {
        QFETCH(QString, type);
        QFETCH(QString, columns);
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(type));
        Dlg d;
        d.SetTableCreator(creator.get());
        d.SetDBDictionary(nullptr);
        d.show();
        d.edtTableName->setText("people");
        addRow(d, {"id", "integer"});
        addRow(d, {"title", "varchar(40)"});
        addIndex(d, "ix_both", " id ,  title ", "NON_UNIQUE");
        d.pmiViewSQL->trigger();
        const QStringList lines = d.synSql->toPlainText().split('\n');
        QVERIFY2(lines.size() > 4 && lines[4].startsWith("create index ") && lines[4].endsWith(" " + columns),
                 qPrintable(d.synSql->toPlainText()));
    }

    void okCreatesTheTableOnLiveDatabases_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("schema");
        // schema is the text expected in the schema combo, empty for SQLite where the combo is
        // hidden. MariaDB's type is spelled "Mysql" here.
        QTest::newRow("SQLite") << "SQLite"
                                << "QSQLITE"
                                << QList<Row>{{"id", "INTEGER", true, true},
                                              {"title", "NVARCHAR(255)"},
                                              {"body", "BLOB"}}
                                << "";
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "QPSQL"
                                    << QList<Row>{{"id", "integer", true}, {"title", "varchar(255)"}, {"body", "bytea"}}
                                    << "public";
        QTest::newRow("MariaDB") << "Mysql"
                                 << "QMYSQL"
                                 << QList<Row>{{"id", "int", true, true},
                                               {"title", "varchar(255)"},
                                               {"body", "longblob"}}
                                 << "quorvane_test";
    }
    void okCreatesTheTableOnLiveDatabases()
    {
        QFETCH(QString, type);
        QFETCH(QString, driver);
        QFETCH(QList<Row>, rows);
        QFETCH(QString, schema);
        ScriptedPrompts prompts;
        // The file is used only for SQLite; the servers ignore it.
        const QString sqliteFile = testenv::makeTempDir("create") + "/d.db";
        TDBObjectFactory factory(type);
        connectTo(factory.GetConnection(), type, sqliteFile);
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(factory.GetDBType()));
        // The creator runs its statements through the factory's executor, over the connection
        // opened above.
        creator->SetSqlExecutor(factory.GetSqlExecutor());
        const QString table = uniqueTable("qv_dlg17_create");

        // The object tree's "Create Table": the command shows the dialog for a new table.
        TCreateTableCommand command;
        command.SetDBDictionary(factory.GetDBDictionary());
        command.SetTableCreator(creator.get());
        QString schemaShown, message, sqlShown;
        QColor colour;
        int messages = 0;
        // command.Execute runs the dialog modally, so the dialog is driven from this watcher. The
        // nested watchers handle each message window as it appears. QTimer::singleShot with a zero
        // delay runs the next step only after the message window has closed and control is back in
        // the dialog.
        m_watchers << onNextModal([&](QWidget *w) {
            auto *d = qobject_cast<Dlg *>(w);
            QVERIFY(d);
            // The schema is read only when the combo is visible; otherwise the result stays empty,
            // which matches SQLite's expected value.
            schemaShown = d->cbbSchema->isVisibleTo(d) ? d->cbbSchema->currentText() : QString();
            d->edtTableName->setText(table);
            for (const Row &r : rows)
                addRow(*d, r);
            addIndex(*d, "ix_title", "title", "NON_UNIQUE");
            // First a failing run: a type no database takes.
            setCell(d->grdColumns, 1, Dlg::clmDataType, "bad(x)");
            m_watchers << onNextModal([&, d](QWidget *m) {
                auto *form = qobject_cast<TSqlMessageForm *>(m);
                QVERIFY(form);
                ++messages;
                message = form->txtMessage->text();
                colour = form->txtMessage->palette().color(QPalette::WindowText);
                form->btnClose->click();
                // Still open: mend the type and try again.
                QTimer::singleShot(0, d, [&, d] {
                    QVERIFY(d->isVisible());
                    QCOMPARE(message.section('\n', 0, 0), QStringLiteral("Table create failed."));
                    QCOMPARE(colour, QColor(255, 0, 0));
                    setCell(d->grdColumns, 1, Dlg::clmDataType, rows[1].type);
                    m_watchers << onNextModal([&](QWidget *m2) {
                        auto *ok = qobject_cast<TSqlMessageForm *>(m2);
                        QVERIFY(ok);
                        ++messages;
                        message = ok->txtMessage->text();
                        colour = ok->txtMessage->palette().color(QPalette::WindowText);
                        sqlShown = ok->edtSql->toPlainText();
                        ok->btnClose->click();
                    });
                    // The mended type lets the second OK create the table; its message window is
                    // handled by the watcher registered just above.
                    d->OKBtn->click();
                });
            });
            d->OKBtn->click();
        });
        const bool created = command.Execute();
        // Exactly two message windows: the failure, then the success.
        QCOMPARE(messages, 2);
        QVERIFY(created);
        QCOMPARE(command.GetTableName(), table);
        QCOMPARE(message, QStringLiteral("Table created."));
        // The success message is black, the failure red.
        QCOMPARE(colour, QColor(0, 0, 0));
        QVERIFY(sqlShown.contains("create table"));
        QCOMPARE(schemaShown, schema);

        // Seen from a separate connection, and listed by the dictionary as the tree lists tables.
        {
            std::unique_ptr<testenv::ScopedDatabase> check;
            if (type == "SQLite")
                check = std::make_unique<testenv::ScopedDatabase>(sqliteFile);
            else
                check = std::make_unique<testenv::ScopedDatabase>(
                    driver, type == "PostgreSQL" ? testenv::postgres() : testenv::mariadb());
            QVERIFY(check->db.open());
            // record() reads the columns as the database itself reports them; some servers fold
            // case, hence toLower below.
            const QSqlRecord record = check->db.record(table);
            QCOMPARE(record.count(), 3);
            QCOMPARE(record.fieldName(0).toLower(), QStringLiteral("id"));
            QCOMPARE(record.fieldName(2).toLower(), QStringLiteral("body"));
            QSqlQuery insert(check->db);
            QVERIFY(insert.exec(QStringLiteral("insert into %1 (id, title) values (1, 'a')").arg(table)));
            // The second row with id 1 must fail, which proves the primary key was created.
            QVERIFY(
                !insert.exec(QStringLiteral("insert into %1 (id, title) values (1, 'b')").arg(table))); // the key holds
        }
        // The dictionary is searched without case, since a server may change the case of the name.
        QVERIFY(factory.GetDBDictionary()->GetTables(schema).contains(table, Qt::CaseInsensitive));

        // "View Table Struct": the view-only dialog shows the table's columns.
        Dlg viewer;
        QStringList shownNames, indexColumns, indexKinds;
        bool keyShown = false;
        bool buttonsHidden = false;
        QString viewSql;
        m_watchers << onNextModal([&](QWidget *w) {
            auto *d = qobject_cast<Dlg *>(w);
            QVERIFY(d);
            shownNames = column(d->grdColumns, Dlg::clmFieldName);
            // Row 0 is "id", whose key box must be checked when the table is read back.
            keyShown = d->grdColumns->item(0, Dlg::clmPK)->checkState() == Qt::Checked;
            indexColumns = column(d->grdIndexes, Dlg::clmColumns);
            indexKinds = column(d->grdIndexes, Dlg::clmIndexType);
            // A view-only dialog hides all four row buttons.
            buttonsHidden = !d->btnInsertColumn->isVisible() && !d->btnDeleteColumn->isVisible()
                && !d->btnInsertIndex->isVisible() && !d->btnDeleteIndex->isVisible();
            d->pmiViewSQL->trigger();
            viewSql = d->synSql->toPlainText();
            d->OKBtn->click();
        });
        // ShowTableStruct shows the viewer modally; the watcher above reads the grids and then
        // closes it with OK.
        ShowTableStruct(viewer, factory.GetDBType(), factory.GetDBDictionary(), schema, table);
        QCOMPARE(shownNames, (QStringList{"id", "title", "body"}));
        QVERIFY(keyShown);
        QCOMPARE(indexColumns, QStringList{"title"});
        QCOMPARE(indexKinds, QStringList{"NON_UNIQUE"});
        QVERIFY(buttonsHidden);
        QVERIFY(viewer.ViewOnly());
        QVERIFY2(viewSql.contains(table, Qt::CaseInsensitive), qPrintable(viewSql));
        // Viewing creates nothing, even though the viewer was closed with OK.
        QVERIFY(!viewer.Created());

        // The qualified name covers the schema; SQLite is given an empty schema.
        factory.GetSqlExecutor()->Execute(QStringLiteral("drop table ")
                                          + factory.GetDBDictionary()->GetQualifiedName(schema, table));
    }

    // An index the database refuses after the table was made.
    void aFailingIndexLeavesNoHalfTable_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("intType");
        // rollsBack is true where a failed index also removes the table made in the same try.
        QTest::addColumn<bool>("rollsBack"); // DDL in a transaction
        QTest::newRow("SQLite") << "SQLite"
                                << "QSQLITE"
                                << "INTEGER" << true;
        QTest::newRow("PostgreSQL") << "PostgreSQL"
                                    << "QPSQL"
                                    << "integer" << true;
        QTest::newRow("MariaDB") << "Mysql"
                                 << "QMYSQL"
                                 << "int" << false;
    }
    void aFailingIndexLeavesNoHalfTable()
    {
        QFETCH(QString, type);
        QFETCH(QString, driver);
        QFETCH(QString, intType);
        QFETCH(bool, rollsBack);
        ScriptedPrompts prompts;
        const QString sqliteFile = testenv::makeTempDir("createix") + "/d.db";
        TDBObjectFactory factory(type);
        connectTo(factory.GetConnection(), type, sqliteFile);
        std::unique_ptr<TTableCreator> creator(TDBObjectFactory::CreateTableCreator(factory.GetDBType()));
        creator->SetSqlExecutor(factory.GetSqlExecutor());
        const QString table = uniqueTable("qv_dlg_ixfail");
        // The guard drops the table on every way out of the test, failed checks included; "if
        // exists" covers runs where it was never made.
        const auto drop = qScopeGuard([&] {
            const QString schema = type == "SQLite" ? QString() : (type == "PostgreSQL" ? "public" : "quorvane_test");
            factory.GetSqlExecutor()->Execute("drop table if exists "
                                              + factory.GetDBDictionary()->GetQualifiedName(schema, table));
        });
        // Asks a separate connection, so the answer shows what is committed rather than what the
        // dialog's connection sees. A table with no columns counts as missing.
        const auto tableExists = [&] {
            std::unique_ptr<testenv::ScopedDatabase> check;
            if (type == "SQLite")
                check = std::make_unique<testenv::ScopedDatabase>(sqliteFile);
            else
                check = std::make_unique<testenv::ScopedDatabase>(
                    driver, type == "PostgreSQL" ? testenv::postgres() : testenv::mariadb());
            return check->db.open() && check->db.record(table).count() > 0;
        };

        TCreateTableCommand command;
        command.SetDBDictionary(factory.GetDBDictionary());
        command.SetTableCreator(creator.get());
        QStringList messages;
        bool stillOpen = false, existedAfterFailure = true;
        m_watchers << onNextModal([&](QWidget *w) {
            auto *d = qobject_cast<Dlg *>(w);
            QVERIFY(d);
            d->edtTableName->setText(table);
            addRow(*d, {"id", intType, true});
            addRow(*d, {"title", "varchar(40)"});
            addRow(*d, {"note", "varchar(40)"});
            addIndex(*d, "ix_title", "title", "NON_UNIQUE");
            // ix_bad names a missing column. Placed between two valid indexes, the failure report
            // can show something created, something failed and something not run.
            addIndex(*d, "ix_bad", "no_such_column", "NON_UNIQUE");
            addIndex(*d, "ix_note", "note", "NON_UNIQUE");
            // A dialog left open where it should have closed is cancelled, so the run ends either way.
            const auto cancelIfOpen = [d] {
                if (d->isVisible())
                    d->CancelBtn->click();
            };
            m_watchers << onNextModal([&, d, cancelIfOpen](QWidget *m) {
                auto *form = qobject_cast<TSqlMessageForm *>(m);
                QVERIFY(form);
                messages << form->txtMessage->text();
                form->btnClose->click();
                QTimer::singleShot(0, d, [&, d, cancelIfOpen] {
                    stillOpen = d->isVisible();
                    // Without rollback, or if the dialog has already closed, the run ends here by
                    // cancelling any open dialog.
                    if (!rollsBack || !stillOpen)
                        return cancelIfOpen();
                    // After the failed try the table must be gone.
                    existedAfterFailure = tableExists();
                    // Mended, the same table can be made at once: nothing of the first try is in the way.
                    setCell(d->grdIndexes, 1, Dlg::clmColumns, "title");
                    m_watchers << onNextModal([&, d, cancelIfOpen](QWidget *m2) {
                        auto *ok = qobject_cast<TSqlMessageForm *>(m2);
                        QVERIFY(ok);
                        messages << ok->txtMessage->text();
                        ok->btnClose->click();
                        // After the success message the dialog should already be closed; any that
                        // remains open is cancelled.
                        QTimer::singleShot(0, d, cancelIfOpen);
                    });
                    d->OKBtn->click();
                });
            });
            d->OKBtn->click();
        });
        const bool created = command.Execute();
        QVERIFY(created);
        QVERIFY(tableExists());
        // With rollback: a failure first, the dialog kept open with no table, then a clean success
        // on the second try.
        if (rollsBack) {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages[0].section('\n', 0, 0), QStringLiteral("Table create failed."));
            QVERIFY(stillOpen);
            QVERIFY(!existedAfterFailure);
            QCOMPARE(messages[1], QStringLiteral("Table created."));
        } else {
            // No way back: the message names what was made, what failed and what never ran.
            QCOMPARE(messages.size(), 1);
            const QStringList lines = messages[0].split('\n');
            QCOMPARE(lines.value(0), QStringLiteral("Table created, but not all of its indexes."));
            QCOMPARE(lines.value(1), QStringLiteral("Created:"));
            QVERIFY2(lines.value(2).startsWith("create table"), qPrintable(messages[0]));
            // Failed must come after at least one line under Created, so its index is greater than
            // 2.
            const qsizetype failed = lines.indexOf("Failed:");
            QVERIFY2(failed > 2, qPrintable(messages[0]));
            // ix_title ran before the bad index, so it is listed among the created statements.
            QVERIFY2(lines.mid(2, failed - 2).join('\n').contains("create index ix_title"), qPrintable(messages[0]));
            QVERIFY2(lines.value(failed + 1).startsWith("create index ix_bad"), qPrintable(messages[0]));
            // The line after the failed statement carries the database's error, which names the
            // missing column.
            QVERIFY2(lines.value(failed + 2).contains("no_such_column"), qPrintable(messages[0]));
            QCOMPARE(lines.value(failed + 3), QStringLiteral("Not run:"));
            QVERIFY2(lines.value(failed + 4).startsWith("create index ix_note"), qPrintable(messages[0]));
        }
    }

    void cancelCreatesNothing()
    {
        ScriptedPrompts prompts;
        TCreateTableCommand command;
        command.SetTableCreator(m_sqlite.get());
        m_watchers << onNextModal([](QWidget *w) {
            auto *d = qobject_cast<Dlg *>(w);
            d->edtTableName->setText("t");
            d->CancelBtn->click();
        });
        // Cancel makes Execute return false, even though a name was typed.
        QVERIFY(!command.Execute());
    }
};

QV_UI_TEST_MAIN(CreateTableDlgTest)
#include "createtabledlg_test.moc"
