// The main window on live databases: action states by log-on state, captions,
// the object tree (SQLite without schemas, PostgreSQL with), Drop Table, the
// tree's popup items, the tab pager's activation, rename and close rules,
// log-off closing every SQL window, Open/Save Sql, and quitting or logging
// off while SQL windows hold changed rows.
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "db/UDBDictionary.h"
#include "shell/ULog.h"
#include "shell/USystemUtil.h"
#include "support/FileSizeLimit.h"
#include "support/LiveServers.h"
#include "support/MainFormFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/UScriptedPromptService.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/dialogs/ULogViewerForm.h"
#include "ui/mainwindow/UDBObjectView.h"
#include "ui/mainwindow/UMDIPager.h"
#include "ui/mainwindow/UProductInfo.h"
#include "ui/mainwindow/USqlMessageForm.h"
#include "ui/mainwindow/UTabRenameDlg.h"
#include "ui/mainwindow/UVarnellFormManager.h"
#include "ui/sqlwindow/USqlForm.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Creates a SQLite file under the directory testenv::makeTempDir gives for "main" and runs each
// statement in order. A failed open or statement calls qFatal, which stops the whole test run, not
// just the current case. The path is returned so tests can log on to it.
QString makeSqliteDb(const QString &name, const QStringList &sql)
{
    const QString file = testenv::makeTempDir("main") + "/" + name;
    testenv::ScopedDatabase db(file);
    if (!db.db.open())
        qFatal("cannot open %s", qPrintable(file));
    // Each statement gets its own QSqlQuery, and the fatal message quotes the failing statement's
    // text.
    for (const QString &statement : sql) {
        QSqlQuery q(db.db);
        if (!q.exec(statement))
            qFatal("%s", qPrintable(statement));
    }
    return file;
}

// Lists the column-0 texts of a node's direct children in tree order. A null node gives an empty
// list, so a missing folder fails a comparison instead of crashing the test.
QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Searches only the children of the first top-level item and matches the text exactly. Returns
// nullptr when there is no root, as after log-off, or no folder of that name. Objects sit one
// level lower, so an object named "Tables" or "Views" is never returned here.
QTreeWidgetItem *folder(TMainForm &form, const QString &text)
{
    QTreeWidgetItem *root = form.tvDB->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == text)
            return root->child(i);
    return nullptr;
}

// Makes the named object under the given folder the tree's current item, which drives the
// selection-dependent commands. QVERIFY and QFAIL return from this helper only, so the calling
// test goes on after a miss unless it checks QTest::currentTestFailed.
void select(TMainForm &form, const QString &folderText, const QString &name)
{
    QTreeWidgetItem *parent = folder(form, folderText);
    QVERIFY(parent);
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name) {
            form.tvDB->setCurrentItem(parent->child(i));
            return;
        }
    QFAIL(qPrintable("no node " + name));
}

// Collects the texts of the actions held directly by pmTree, in menu order; comparisons against it
// are order-sensitive.
QStringList ownPopupItems(TMainForm &form)
{
    QStringList texts;
    for (QAction *a : form.pmTree->actions())
        texts << a->text();
    return texts;
}
}

// A table of three named rows on PostgreSQL, SQL windows of the main window
// on one row each, and the names as a connection of its own reads them.
struct ChangedRows {
    // A connection of its own, separate from the main window's, so names() reads what the database
    // holds rather than what the windows' datasets show.
    testenv::ScopedDatabase check{"QPSQL", testenv::postgres()};
    // A name from testenv::uniqueName, kept so the destructor drops exactly this table.
    QString table = testenv::uniqueName("qv_quit");

    // Drops the table only when the check connection is open; each test opens it before create(),
    // and create() runs on it.
    ~ChangedRows()
    {
        if (check.db.isOpen())
            QSqlQuery(check.db).exec("drop table if exists " + table);
    }
    // The id primary key matters: a later step sets row 1's id to 3 so that its post clashes with
    // row 3 and is refused.
    void create()
    {
        for (const QString &sql : {"create table " + table + " (id integer primary key, name varchar(20))",
                                   "insert into " + table + " values (1, 'one'), (2, 'two'), (3, 'three')"})
            QVERIFY2(QSqlQuery(check.db).exec(sql), qPrintable(sql));
    }
    // Ordered by id, so comparisons are positional: row 1, 2, 3. A failed query yields an empty
    // list, which then fails the comparison.
    QStringList names()
    {
        QStringList found;
        QSqlQuery q(check.db);
        if (q.exec("select name from " + table + " order by id"))
            while (q.next())
                found << q.value(0).toString();
        return found;
    }
    // Before the first show's own log-on can run.
    void logOn(TMainForm &form, ScriptedLogon &logon)
    {
        // The scripted log-on answers the dialog actLogon opens with this type and these
        // parameters.
        logon.type = "PostgreSQL";
        logon.params = testenv::pgLogon();
        form.actLogon->trigger();
        QVERIFY(form.IsLoggedOn());
    }
    // Each new SQL window becomes the active subwindow. Its query selects the single row with the
    // given id and runs at once, so its grid holds that row alone. The cast result is returned
    // unchecked.
    TSqlForm *open(TMainForm &form, int id)
    {
        form.actNewSql->trigger();
        auto *sql = qobject_cast<TSqlForm *>(form.MDIClient->activeSubWindow()->widget());
        sql->SetSqlText(QString("select id, name from %1 where id = %2").arg(table).arg(id));
        sql->actRunSqlExecute();
        return sql;
    }
    // Text typed into the name cell of the window brought forward, its editor
    // still open.
    static void typeInCell(TSqlForm *sql, const QString &text)
    {
        auto *frame = qobject_cast<QMdiSubWindow *>(sql->parentWidget());
        frame->mdiArea()->setActiveSubWindow(frame);
        // Row 0, column 1 is the name cell, because the query selects id and then name.
        const QModelIndex cell = sql->GridModel->index(0, 1);
        sql->grdData->setCurrentIndex(cell);
        sql->grdData->edit(cell);
        // The editor is found as a visible QLineEdit child of the grid; if several are visible,
        // the last one found is used. Its text is set but never committed, which is the pending
        // input the quit tests expect to reach the row.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : sql->grdData->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->setText(text);
    }
};

// Records every URL passed to open(). Tests install it as the QDesktopServices handler for some
// schemes, so the help commands can be checked without launching anything.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Its constructor always throws, which lets a test see how AddForm reacts when a form factory
// fails.
class FailingForm : public QWidget {
public:
    FailingForm() { throw Exception("no window today"); }
};

// One ScriptedLogon is installed for the whole application and reused. Each test sets its type and
// parameters, or calls logOnSqlite, before a log-on runs. m_sqlite is the shared database, with
// tables t1 and t2 and view v1.
class MainFormTest : public QObject {
    Q_OBJECT
    ScriptedLogon m_logon;
    QString m_sqlite;

private slots:
    void initTestCase()
    {
        // Installed before any TMainForm exists, so every log-on prompt any test raises is
        // answered by script.
        m_logon.installOnApp();
        m_sqlite = makeSqliteDb("shop.db",
                                {"create table t1 (id integer primary key, doc blob)", "create table t2 (id integer)",
                                 "create view v1 as select id from t1"});
    }
    void cleanupTestCase()
    {
        // The log-on dialog hook is cleared before AppInstance is deleted.
        TQuorvane::SetLogonDialog({});
        delete AppInstance;
    }

    void actionStatesAndCaptionsFollowTheLogonState_data()
    {
        // Each row gives a database type, its log-on parameters and the caption expected
        // afterwards. For SQLite the caption carries the file path. For PostgreSQL it carries
        // user@host:port:database; for example, user u, host h, port 5432 and database d give
        // "(u@h:5432:d)".
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("caption");
        QTest::newRow("SQLite") << "SQLite" << QStringList{"sqlite_database=" + m_sqlite}
                                << "Quorvane -- SQLite (" + m_sqlite + ")";
        const testenv::Server pg = testenv::postgres();
        QTest::newRow("PostgreSQL") << "PostgreSQL" << testenv::pgLogon()
                                    << QString("Quorvane -- PostgreSQL (%1@%2:%3:%4)")
                                           .arg(pg.user, pg.host, QString::number(pg.port), pg.database);
    }

    void actionStatesAndCaptionsFollowTheLogonState()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, params);
        QFETCH(QString, caption);
        ScriptedPrompts prompts;
        TMainForm form;
        // The order of this list fixes the order enabled() reports. Every name must exist as a
        // child's objectName, or qFatal ends the run.
        const QStringList names{"actLogon",
                                "actLogoff",
                                "actNewSql",
                                "actEditData",
                                "actOpen",
                                "actSave",
                                "actExit",
                                "actImportLob",
                                "actExportLob",
                                "actMergeLOBs",
                                "actOpenImportTask",
                                "actOpenExportTask",
                                "actCreateBatchFile",
                                "ScheduledTasks1",
                                "Options1",
                                "mniContent",
                                "mniHomepage",
                                "mniEmail",
                                "ShowLog1",
                                "OpenExceptionFile1",
                                "Upgrade1",
                                "mniAbout",
                                "mniLoadTaskItem",
                                "btnTaskList",
                                "WindowClose1",
                                "WindowCascade1",
                                "WindowTileHorizontal1",
                                "WindowTileVertical1",
                                "WindowMinimizeAll1",
                                "WindowArrange1",
                                "mniRefresh",
                                "mniViewStruct",
                                "CreateTable1",
                                "DropTable2"};
        // Reads the generic "enabled" property, so QAction and QWidget children are checked the
        // same way.
        const auto enabled = [&form, &names] {
            QStringList on;
            for (const QString &name : names) {
                QObject *o = form.findChild<QObject *>(name);
                if (!o)
                    qFatal("no control %s", qPrintable(name));
                if (o->property("enabled").toBool())
                    on << name;
            }
            return on;
        };
        // The task forms, the scheduler, the options, the batch-file dialog
        // and the update check are not built yet: their commands stay off.
        const QStringList always{"actExit",  "mniContent",         "mniHomepage", "mniEmail",
                                 "ShowLog1", "OpenExceptionFile1", "mniAbout"};
        // The commands that only a live log-on turns on.
        const QStringList loggedOn{"actLogoff", "actNewSql", "actEditData", "actOpen", "actSave", "btnTaskList"};
        QCOMPARE(form.windowTitle(), QStringLiteral("Varnell"));
        // Before any log-on only actLogon and the always-on commands are enabled. The
        // concatenation matches enabled() because actLogon is first in names and the always list
        // is already in names order.
        QCOMPARE(enabled(), QStringList{"actLogon"} + always);

        // A cancelled log-on leaves the caption and every action state exactly as before.
        m_logon.cancel();
        form.actLogon->trigger();
        QCOMPARE(form.windowTitle(), QStringLiteral("Varnell"));
        QCOMPARE(enabled(), QStringList{"actLogon"} + always);

        m_logon.type = type;
        m_logon.params = params;
        form.actLogon->trigger();
        QCOMPARE(form.windowTitle(), caption);
        // loggedOn + always is not in names order: btnTaskList comes after mniAbout in names. The
        // list is sorted by each entry's index in names before comparing.
        QStringList expected = loggedOn + always;
        std::sort(expected.begin(), expected.end(),
                  [&names](const QString &a, const QString &b) { return names.indexOf(a) < names.indexOf(b); });
        QCOMPARE(enabled(), expected);

        // With a window open the Window menu's commands follow.
        form.actNewSql->trigger();
        // The Window menu commands are not in names; they are checked here, once a window exists.
        QVERIFY(form.WindowCascade1->isEnabled() && form.WindowArrange1->isEnabled());

        // After log-off the caption becomes the not-logged-on text, not the startup caption. The
        // tree empties, the schema combo turns off, and the shared factory's connection is closed.
        form.actLogoff->trigger();
        QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane -- Not Logged On"));
        QCOMPARE(enabled(), QStringList{"actLogon"} + always);
        QVERIFY(!form.cbbSchema->isEnabled());
        QCOMPARE(form.tvDB->topLevelItemCount(), 0);
        QVERIFY(!TVarnell::VarnellInstance()->DBObjectFactory->GetConnection()->Connected());
    }

    void sqliteTreeHasNoSchemaCombo()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        // SQLite has no schemas, so the combo and its label stay hidden and GetSchema() is empty.
        m_logon.logOnSqlite(form, m_sqlite);
        QVERIFY(form.cbbSchema->isHidden() && form.lblSchema->isHidden());
        QCOMPARE(form.ObjectView()->GetSchema(), QString());
        QTreeWidgetItem *root = form.tvDB->topLevelItem(0);
        QCOMPARE(form.tvDB->topLevelItemCount(), 1);
        // The single root is named after the dictionary's database name, and it holds the Tables
        // folder before the Views folder. All three levels start expanded.
        QCOMPARE(root->text(0), form.ObjectView()->Dictionary()->GetDatabaseName());
        QCOMPARE(childTexts(root), (QStringList{"Tables", "Views"}));
        QCOMPARE(childTexts(folder(form, "Tables")), (QStringList{"t1", "t2"}));
        QCOMPARE(childTexts(folder(form, "Views")), QStringList{"v1"});
        QVERIFY(root->isExpanded() && folder(form, "Tables")->isExpanded() && folder(form, "Views")->isExpanded());

        // Only a table enables Drop Table; the dictionary follows the selection.
        select(form, "Tables", "t2");
        QVERIFY(form.ObjectView()->DropTableItem->isEnabled());
        // The dictionary's CurrentTable follows the selection. On a view it becomes empty, while
        // GetSelectedObject still returns the view's name: table and object are kept apart.
        QCOMPARE(form.ObjectView()->Dictionary()->CurrentTable, QStringLiteral("t2"));
        QCOMPARE(form.ObjectView()->GetSelectedObject(), QStringLiteral("t2"));
        select(form, "Views", "v1");
        QVERIFY(!form.ObjectView()->DropTableItem->isEnabled());
        QCOMPARE(form.ObjectView()->Dictionary()->CurrentTable, QString());
        QCOMPARE(form.ObjectView()->GetSelectedTable(), QString());
        QCOMPARE(form.ObjectView()->GetSelectedObject(), QStringLiteral("v1"));

        // The popup hides View/Edit Data unless an object is selected.
        emit form.pmTree->aboutToShow();
        QVERIFY(form.pmiEditData->isVisible());
        // With a folder node current, the same update hides View/Edit Data.
        form.tvDB->setCurrentItem(folder(form, "Tables"));
        emit form.pmTree->aboutToShow();
        QVERIFY(!form.pmiEditData->isVisible());
        form.actLogoff->trigger();
    }

    // A table named "Views" and a view named "Tables" must land under the folder of their kind.
    // Selection must treat them as objects, and Refresh must not move them.
    void objectsNamedLikeTheFoldersAreOrdinaryObjects()
    {
        const QString file = makeSqliteDb(
            "folders.db", {"create table \"Views\" (id int)", "create view \"Tables\" as select 1 as one"});
        ScriptedPrompts prompts;
        TMainForm form;
        m_logon.logOnSqlite(form, file);
        QCOMPARE(childTexts(folder(form, "Tables")), QStringList{"Views"});
        QCOMPARE(childTexts(folder(form, "Views")), QStringList{"Tables"});
        select(form, "Views", "Tables");
        QCOMPARE(form.ObjectView()->GetSelectedTable(), QString());
        QCOMPARE(form.ObjectView()->GetSelectedObject(), QStringLiteral("Tables"));
        // After Refresh the view named "Tables" is still listed under Views.
        form.ObjectView()->RefreshItem->trigger();
        QCOMPARE(childTexts(folder(form, "Views")), QStringList{"Tables"});
        select(form, "Tables", "Views");
        QCOMPARE(form.ObjectView()->GetSelectedTable(), QStringLiteral("Views"));
        form.actLogoff->trigger();
    }

    void postgresTreePreselectsPublicAndAPickRenamesTheRoot()
    {
        // A unique schema keeps these objects apart from public and from other runs. The final
        // statement drops it with cascade.
        const QString schema = testenv::uniqueName("qv_tree");
        testenv::ScopedDatabase pg("QPSQL", testenv::postgres());
        QVERIFY(pg.db.open());
        for (const QString &sql : {"create schema " + schema, "create table " + schema + ".t1 (id int)",
                                   "create table " + schema + ".t2 (id int, doc bytea)",
                                   "create view " + schema + ".v1 as select id from " + schema + ".t1"})
            QVERIFY2(QSqlQuery(pg.db).exec(sql), qPrintable(sql));
        ScriptedPrompts prompts;
        {
            TMainForm form;
            form.show();
            m_logon.type = "PostgreSQL";
            m_logon.params = testenv::pgLogon();
            form.actLogon->trigger();
            QVERIFY(form.windowTitle().startsWith("Quorvane -- PostgreSQL ("));
            QVERIFY(form.cbbSchema->isVisibleTo(&form) && form.lblSchema->isVisibleTo(&form));
            QVERIFY(form.cbbSchema->isEnabled());
            // public is preselected even though the new schema is also in the list.
            QCOMPARE(form.cbbSchema->currentText(), QStringLiteral("public"));
            QVERIFY(form.cbbSchema->findText(schema) >= 0);
            QCOMPARE(form.ObjectView()->Dictionary()->CurrentSchema, QStringLiteral("public"));

            // A user's pick.
            const int index = form.cbbSchema->findText(schema);
            // QComboBox emits activated only on user interaction, so the test sets the index and
            // emits the signal itself to act like a pick.
            form.cbbSchema->setCurrentIndex(index);
            emit form.cbbSchema->activated(index);
            // A pick renames the root to the schema and reloads the folders from it.
            QCOMPARE(form.tvDB->topLevelItem(0)->text(0), schema);
            QCOMPARE(childTexts(folder(form, "Tables")), (QStringList{"t1", "t2"}));
            QCOMPARE(childTexts(folder(form, "Views")), QStringList{"v1"});
            QCOMPARE(form.ObjectView()->Dictionary()->CurrentSchema, schema);

            // Drop Table names the schema-qualified table.
            select(form, "Tables", "t2");
            // Queues Ok as the answer to the next question prompt.
            prompts->ExpectQuestion(QMessageBox::Ok);
            form.ObjectView()->DropTableItem->trigger();
            // The question names the bare table, yet the drop acts on the picked schema: the count
            // query below finds no t2 left in it.
            QCOMPARE(prompts->Last().text, QStringLiteral("Drop table t2?"));
            QCOMPARE(childTexts(folder(form, "Tables")), QStringList{"t1"});
            form.actLogoff->trigger();
        }
        // Runs on the test's own connection after the form and its log-off are gone.
        QSqlQuery left(pg.db);
        QVERIFY(left.exec("select count(*) from information_schema.tables where table_schema = '" + schema
                          + "' and table_name = 't2'"));
        QVERIFY(left.next());
        QCOMPARE(left.value(0).toInt(), 0);
        QVERIFY(QSqlQuery(pg.db).exec("drop schema " + schema + " cascade"));
    }

    void dropTableWithOkAndCancel()
    {
        const QString file = makeSqliteDb("drop.db", {"create table keep (id int)", "create table gone (id int)"});
        ScriptedPrompts prompts;
        TMainForm form;
        m_logon.logOnSqlite(form, file);

        select(form, "Tables", "keep");
        // Cancel keeps both tables. They are listed "gone", "keep" even though keep was created
        // first.
        prompts->ExpectQuestion(QMessageBox::Cancel);
        form.ObjectView()->DropTableItem->trigger();
        // The confirmation has the title "Confirm", names the table and offers only Ok and Cancel.
        QCOMPARE(prompts->Last().title, QStringLiteral("Confirm"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Drop table keep?"));
        QCOMPARE(prompts->Last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(childTexts(folder(form, "Tables")), (QStringList{"gone", "keep"}));

        select(form, "Tables", "gone");
        prompts->ExpectQuestion(QMessageBox::Ok);
        form.ObjectView()->DropTableItem->trigger();
        QCOMPARE(prompts->Last().text, QStringLiteral("Drop table gone?"));
        QCOMPARE(childTexts(folder(form, "Tables")), QStringList{"keep"});

        // Without a selected table the command says so.
        form.tvDB->setCurrentItem(folder(form, "Tables"));
        QVERIFY(!form.ObjectView()->DropTableItem->isEnabled());
        prompts->Expect(TPromptKind::Information);
        form.ObjectView()->DropTableClick();
        QCOMPARE(prompts->Last().text, QStringLiteral("Please select a table."));
        form.actLogoff->trigger();

        // The file is reopened after log-off, and only keep is left in it.
        testenv::ScopedDatabase db(file);
        QVERIFY(db.db.open());
        QCOMPARE(db.db.tables(), QStringList{"keep"});
    }

    void popupHasFiveOwnItemsAfterASecondLogon()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        // The tree's own five items come first, then the window's three. Before any log-on only
        // the window's items are in the popup.
        const QStringList own{"Refresh", "Create Table", "Drop Table", "View Table Struct", "View Table Data"};
        const QStringList window{"View/Edit Data", "Import LOB", "Export LOB"};
        QCOMPARE(ownPopupItems(form), window);
        m_logon.logOnSqlite(form, m_sqlite);
        QCOMPARE(ownPopupItems(form), own + window);
        form.actLogoff->trigger();
        // After log-off the own items remain in the popup, but Refresh is off.
        QVERIFY(!form.ObjectView()->RefreshItem->isEnabled());
        // Another database type, then the first again.
        const QString other = makeSqliteDb("other.db", {"create table only_one (id int)"});
        m_logon.logOnSqlite(form, other);
        QCOMPARE(childTexts(folder(form, "Tables")), QStringList{"only_one"});
        form.actLogoff->trigger();
        // A second log-on must not add the own items again; repeated entries would break this
        // comparison.
        m_logon.logOnSqlite(form, m_sqlite);
        QCOMPARE(ownPopupItems(form), own + window);
        QVERIFY(form.ObjectView()->RefreshItem->isEnabled());
        // No create-table dialog in this build: its commands stay off.
        QVERIFY(!form.ObjectView()->CreateTableItem->isEnabled());
        form.actLogoff->trigger();
    }

    void closingTabsActivatesTheRightNeighbour()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, m_sqlite);
        TMDIPager *pager = form.FormManager()->Pager();
        // Opens three SQL windows and titles them Q1 to Q3 by tab position, so each later check
        // can name the window that is active.
        const auto openThree = [&form, pager] {
            for (int i = 0; i < 3; ++i)
                form.actNewSql->trigger();
            for (int i = 0; i < 3; ++i)
                pager->ChildOfTab(i)->setWindowTitle(QString("Q%1").arg(i + 1));
            QCOMPARE(form.pgcChild->count(), 3);
            QVERIFY(form.pgcChild->isVisible());
        };
        // Reads the title of the active subwindow's frame, which the checks compare with the
        // titles set above.
        const auto active = [&form] { return form.MDIClient->activeSubWindow()->windowTitle(); };

        // Closing the first tab's window: the last tab becomes active.
        openThree();
        // With Q1 active and closed, Q2 and Q3 remain at indexes 0 and 1. Index 1, which is Q3,
        // becomes current.
        form.FormManager()->SetActiveIndex(0);
        QCOMPARE(active(), QStringLiteral("Q1"));
        pager->ChildOfTab(0)->close();
        QCOMPARE(form.pgcChild->count(), 2);
        QCOMPARE(form.pgcChild->currentIndex(), 1);
        QCOMPARE(active(), QStringLiteral("Q3"));
        // CloseAllForms leaves no tabs and hides the tab strip.
        form.FormManager()->CloseAllForms();
        QCOMPARE(form.pgcChild->count(), 0);
        QVERIFY(form.pgcChild->isHidden());

        // Closing the middle one: the tab before it.
        openThree();
        // With Q2 closed, Q1 and Q3 remain. Index 0, which is Q1, becomes current.
        form.FormManager()->SetActiveIndex(1);
        pager->ChildOfTab(1)->close();
        QCOMPARE(form.pgcChild->currentIndex(), 0);
        QCOMPARE(active(), QStringLiteral("Q1"));
        form.FormManager()->CloseAllForms();

        // Closing the last one: the tab before it; a close of a window that
        // is not active works the same.
        openThree();
        // Q1 stays active while Q3 is closed. Q1 and Q2 remain, and index 1, Q2, becomes current:
        // the closed window's position decides, not which window was active.
        form.FormManager()->SetActiveIndex(0);
        pager->ChildOfTab(2)->close();
        QCOMPARE(form.pgcChild->currentIndex(), 1);
        QCOMPARE(active(), QStringLiteral("Q2"));

        // Close on the tab popup closes the right-clicked tab's window.
        form.FormManager()->SetActiveIndex(0);
        // A right-click on a tab returns true and brings that tab's window forward, here Q2, so
        // Close acts on it.
        QVERIFY(pager->PageContextPopup(form.pgcChild->tabRect(1).center()));
        QCOMPARE(active(), QStringLiteral("Q2"));
        pager->CloseItem->trigger();
        QCOMPARE(form.pgcChild->count(), 1);
        QCOMPARE(active(), QStringLiteral("Q1"));

        // A right-click beside every tab does nothing.
        const QPoint outside(form.pgcChild->width() - 2, form.pgcChild->height() / 2);
        QCOMPARE(form.pgcChild->tabAt(outside), -1);
        QVERIFY(!pager->PageContextPopup(outside));
        // ClickedIndex stays -1, so the Close and Rename triggers that follow change nothing; one
        // tab is still there.
        QCOMPARE(pager->ClickedIndex, -1);
        pager->CloseItem->trigger();
        pager->RenameItem->trigger();
        QCOMPARE(form.pgcChild->count(), 1);

        // Closing the last window hides the strip; the next Query shows it.
        pager->ChildOfTab(0)->close();
        QVERIFY(form.pgcChild->isHidden());
        form.actNewSql->trigger();
        QVERIFY(form.pgcChild->isVisible());
        // A new SQL window's tab is captioned "Query".
        QCOMPARE(form.pgcChild->tabText(0), QStringLiteral("Query"));
        form.actLogoff->trigger();
    }

    void renameTab()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, m_sqlite);
        form.actNewSql->trigger();
        form.actNewSql->trigger();
        TMDIPager *pager = form.FormManager()->Pager();
        struct Case {
            QString typed;
            bool ok;
            QString expected;
        };
        // All cases rename tab 1 in turn. "  x  " is kept with its blanks. Blank-only or empty
        // input leaves the name as it was. A Cancel keeps it even with "y" typed. "Report" then
        // replaces it. Tab 0 keeps "Query" throughout.
        const QList<Case> cases{{"  x  ", true, "  x  "},
                                {"   ", true, "  x  "},
                                {"", true, "  x  "},
                                {"y", false, "  x  "},
                                {"Report", true, "Report"}};
        for (const Case &c : cases) {
            QVERIFY(pager->PageContextPopup(form.pgcChild->tabRect(1).center()));
            QString shownName;
            // The hook stands in for the modal exec. It checks that the dialog shows the current
            // name both in its label and in the pre-filled edit, then types and presses the case's
            // button.
            pager->ExecRenameDialog = [&](TTabRenameDlg *dialog) {
                shownName = dialog->lblCurrentName->text();
                QCOMPARE(dialog->edtNewName->text(), shownName);
                dialog->edtNewName->setText(c.typed);
                (c.ok ? dialog->OKBtn : dialog->CancelBtn)->click();
            };
            pager->RenameItem->trigger();
            QCOMPARE(form.pgcChild->tabText(1), c.expected);
            QCOMPARE(pager->ChildOfTab(1)->windowTitle(), c.expected);
            QCOMPARE(form.pgcChild->tabText(0), QStringLiteral("Query"));
        }
        // The real dialog, modal, answered as a user would.
        answerModal<TTabRenameDlg>([](TTabRenameDlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename Tab Name"));
            dialog->edtNewName->setText("Typed");
            dialog->OKBtn->click();
        });
        // Restores a hook that runs the dialog's own exec, so the rename passes through the real
        // modal path.
        pager->ExecRenameDialog = [](TTabRenameDlg *dialog) { dialog->exec(); };
        QVERIFY(pager->PageContextPopup(form.pgcChild->tabRect(0).center()));
        pager->RenameItem->trigger();
        QCOMPARE(form.pgcChild->tabText(0), QStringLiteral("Typed"));
        form.actLogoff->trigger();
    }

    void logoffClosesTabbedAndUntabbedWindows()
    {
        const QString sqlFile = testenv::makeTempDir("sql") + "/q.sql";
        {
            QFile f(sqlFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file starts with three extra bytes and ends each line with CR LF; the text
            // comparison below expects neither in the loaded SQL.
            f.write("\xEF\xBB\xBFselect 1;\r\nselect 'é';\r\n");
        }
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, m_sqlite);
        form.actNewSql->trigger();
        // Answers the open-file prompt with sqlFile.
        prompts->ExpectText(TPromptKind::OpenFile, sqlFile);
        form.actOpen->trigger();
        // The filter is given as description and pattern pairs separated by "|", with "sql" as the
        // default extension.
        QCOMPARE(prompts->Last().filter, QStringLiteral("Sql file (*.sql)|*.sql|All (*.*)|*.*"));
        QCOMPARE(prompts->Last().defaultExt, QStringLiteral("sql"));
        QCOMPARE(form.MDIClient->subWindowList().size(), 2);
        QCOMPARE(form.pgcChild->count(), 1); // Open Sql has no tab
        auto *opened = qobject_cast<TSqlForm *>(form.MDIClient->activeSubWindow()->widget());
        QVERIFY(opened);
        // The loaded text has LF line ends and no leading bytes.
        QCOMPARE(opened->GetSqlText(), QStringLiteral("select 1;\nselect 'é';\n"));
        // Shown as the tabbed windows are: the form's own caption, maximised.
        QCOMPARE(opened->windowTitle(), QStringLiteral("Query"));
        QCOMPARE(form.MDIClient->activeSubWindow()->windowTitle(), QStringLiteral("Query"));
        QVERIFY(form.MDIClient->activeSubWindow()->isMaximized());

        // Save Sql writes the active window's lines, each ended by CR LF.
        const QString saved = testenv::makeTempDir("sql") + "/out.sql";
        // The text has no final newline, yet each of the two lines is saved with CR LF after it,
        // the last one included.
        opened->SetSqlText("select 2;\nselect 3;");
        prompts->ExpectText(TPromptKind::SaveFile, saved);
        form.actSave->trigger();
        QFile out(saved);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("select 2;\r\nselect 3;\r\n"));

        // Both windows are listed in the Window menu, after its six commands.
        emit form.Window1->aboutToShow();
        QStringList listed;
        for (QAction *a : form.Window1->actions())
            listed << a->text();
        QCOMPARE(listed,
                 (QStringList{"C&lose", "&Cascade", "Tile &Horizontally", "&Tile Vertically", "&Minimize All",
                              "&Arrange", "", "&1 Query", "&2 Query"}));

        // Log-off closes the untabbed Open Sql window as well as the tabbed one, hides the strip
        // and turns the Window commands off.
        form.actLogoff->trigger();
        QCOMPARE(form.MDIClient->subWindowList().size(), 0);
        QCOMPARE(form.pgcChild->count(), 0);
        QVERIFY(form.pgcChild->isHidden());
        QVERIFY(!form.WindowCascade1->isEnabled());
    }

    void viewEditDataOpensATabOnTheSelectedObject()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, m_sqlite);
        // With nothing selected, View/Edit Data gives an information message and opens no tab.
        prompts->Expect(TPromptKind::Information);
        form.actEditData->trigger();
        QCOMPARE(prompts->Last().text, QStringLiteral("Please select a table or view."));
        QCOMPARE(form.pgcChild->count(), 0);

        // A double-click on a folder reaches the same command.
        prompts->Expect(TPromptKind::Information);
        // A double-click on a folder node reaches the same command and the same message.
        emit form.tvDB->itemDoubleClicked(folder(form, "Views"), 0);
        QCOMPARE(prompts->Last().text, QStringLiteral("Please select a table or view."));

        select(form, "Views", "v1");
        // A double-click on a view opens one tab captioned "Edit " plus the name.
        emit form.tvDB->itemDoubleClicked(form.tvDB->currentItem(), 0);
        QCOMPARE(form.pgcChild->count(), 1);
        QCOMPARE(form.pgcChild->tabText(0), QStringLiteral("Edit v1"));
        auto *sql = qobject_cast<TSqlForm *>(form.MDIClient->activeSubWindow()->widget());
        // The window's SQL is the dictionary's select-all for the object with an empty schema,
        // plus a newline.
        QCOMPARE(sql->GetSqlText(), form.ObjectView()->Dictionary()->GetSelectAllSQL(QString(), "v1") + "\n");
        QVERIFY(sql->GetSqlText().startsWith("select * from "));
        // It ran at once: the rows are in the window's grid.
        QVERIFY(sql->pnlGrid->isVisible());
        // An active dataset and a visible grid show that the query already ran.
        QVERIFY(sql->DataSetSql->Active());
        form.actLogoff->trigger();
    }

    // Tree names are the catalog's own: one that begins with a blank or looks
    // quoted is opened and dropped as itself, never as the plain table.
    void namesThatLookQuotedAreTheirOwnTable()
    {
        // SQLite's bracket quoting makes "[ keep]" the name " keep", with a leading blank, and the
        // backtick quoting makes "`[keep]`" the name "[keep]". Each table's single value tells
        // which table a query read.
        const QString file = makeSqliteDb("quoted.db",
                                          {"create table keep (v)", "insert into keep values ('plain')",
                                           "create table [ keep] (v)", "insert into [ keep] values ('blank')",
                                           "create table `[keep]` (v)", "insert into `[keep]` values ('bracket')"});
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, file);
        // Each opened window must hold exactly one row whose value belongs to the chosen table,
        // never 'plain'.
        for (const auto &[name, value] : {std::pair{"[keep]", "bracket"}, std::pair{" keep", "blank"}}) {
            select(form, "Tables", name);
            form.actEditData->trigger();
            auto *sql = qobject_cast<TSqlForm *>(form.MDIClient->activeSubWindow()->widget());
            QVERIFY(sql && sql->DataSetSql->Active());
            QCOMPARE(sql->DataSetSql->RecordCount(), 1);
            QCOMPARE(sql->DataSetSql->Value(0).toString(), QString::fromLatin1(value));
        }
        // Every SQL window is closed before the drops.
        form.MDIClient->closeAllSubWindows();
        for (const char *name : {" keep", "[keep]"}) {
            select(form, "Tables", name);
            prompts->ExpectQuestion(QMessageBox::Ok);
            form.ObjectView()->DropTableItem->trigger();
        }
        // Only the plain keep remains, and its row still reads 'plain'.
        QCOMPARE(childTexts(folder(form, "Tables")), QStringList{"keep"});
        form.actLogoff->trigger();
        testenv::ScopedDatabase check(file);
        QVERIFY(check.db.open());
        QSqlQuery q(check.db);
        QVERIFY2(q.exec("select v from keep") && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), QStringLiteral("plain"));
    }

    void theWindowOpensMidScreenAndSqlMessageOverIt()
    {
        ScriptedPrompts prompts;
        // Positions count as equal within 4 pixels of Manhattan distance, which allows for
        // rounding in the centring.
        auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; };
        TMainForm form;
        // Before show, the form's centre lies on the centre of the primary screen's available
        // area.
        QVERIFY2(near(form.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center()),
                 qPrintable(QStringLiteral("%1,%2").arg(form.x()).arg(form.y())));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The form is moved away from the centre, and the opener dialog is placed elsewhere at
        // 600,500.
        form.move(40, 30);
        // Opened by a dialog elsewhere, the message still centres on the main window.
        QDialog opener;
        opener.resize(300, 200);
        opener.move(600, 500);
        opener.show();
        TSqlMessageForm message(&opener);
        message.show();
        QVERIFY(QTest::qWaitForWindowExposed(&message));
        // The message is parented to the opener, yet its frame centre matches the main form's
        // frame centre.
        QVERIFY2(near(message.frameGeometry().center(), form.frameGeometry().center()),
                 qPrintable(QStringLiteral("%1,%2").arg(message.x()).arg(message.y())));
    }

    void saveSqlWithoutWindowDoesNothing()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        m_logon.logOnSqlite(form, m_sqlite);
        form.actSave->trigger();
        // With no SQL window, Save raises no prompt of any kind.
        QCOMPARE(prompts->Calls.size(), 0);
        form.actLogoff->trigger();
    }

    // A save the file system stops part-way (here the file size limit) is
    // reported and leaves the file it was to replace as it was.
    void aFailedSaveSqlKeepsTheOlderFile()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        m_logon.logOnSqlite(form, m_sqlite);
        form.actNewSql->trigger();
        auto *sql = qobject_cast<TSqlForm *>(form.MDIClient->activeSubWindow()->widget());
        QVERIFY(sql);
        // The text is 4010 characters: 8 before the run of x's, 4000 x's and 2 after. That exceeds
        // the 1000-byte limit set below.
        sql->SetSqlText("select '" + QString(4000, 'x') + "';");
        const QString target = testenv::makeTempDir("sqlsave") + "/kept.sql";
        testenv::writeFile(target, "select 'older';\r\n");
        prompts->ExpectText(TPromptKind::SaveFile, target);

        QString error;
        {
            // The limit holds only inside this scope, so the file checks afterwards run without
            // it. set() must succeed, or the test stops.
            const testenv::FileSizeLimit limit(1000);
            QVERIFY(limit.set());
            try {
                // actSaveExecute is called directly so the thrown Exception reaches the catch
                // here.
                form.actSaveExecute();
            } catch (const Exception &e) {
                error = e.message();
            }
        }
        QVERIFY2(error.startsWith("Cannot write file " + target), qPrintable(error));
        QCOMPARE(testenv::readFile(target), QByteArray("select 'older';\r\n"));
        // The listing includes hidden files, so a stray partial or temporary file next to kept.sql
        // would show up.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.sql"});
        form.actLogoff->trigger();
    }

    void tilingLaysWindowsOutInRowsAndColumns()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.resize(900, 700);
        form.show();
        m_logon.logOnSqlite(form, m_sqlite);
        form.actNewSql->trigger();
        form.actNewSql->trigger();
        const QList<QMdiSubWindow *> children = form.MDIClient->subWindowList();
        // The viewport's rect is the area the tiling fills.
        const QRect area = form.MDIClient->viewport()->rect();
        // Horizontal tiling stacks the two windows: the first spans the full width and the top
        // half. With a height of 600, the second starts at y 300.
        form.WindowTileHorizontal1->trigger();
        QCOMPARE(children[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
        QCOMPARE(children[1]->geometry().top(), area.height() / 2);
        // Vertical tiling puts them side by side, each half the width.
        form.WindowTileVertical1->trigger();
        QCOMPARE(children[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
        QCOMPARE(children[1]->geometry().left(), area.width() / 2);
        form.WindowMinimizeAll1->trigger();
        QVERIFY(children[0]->isMinimized() && children[1]->isMinimized());
        form.actLogoff->trigger();
    }

    void helpItems()
    {
        ScriptedPrompts prompts;
        UrlCatcher catcher;
        // Routes file, https and mailto URLs to catcher.open, so nothing outside the test is
        // launched.
        for (const char *scheme : {"file", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        TMainForm form;
        // No help pages beside the program: a message names the missing one.
        const QString page = QDir(QCoreApplication::applicationDirPath()).filePath("help/index.html");
        QVERIFY(!QFileInfo::exists(page));
        prompts->Expect(TPromptKind::Information);
        form.mniContent->trigger();
        QCOMPARE(prompts->Last().text, "Help is not installed: " + page + " is missing.");

        // Before any error is logged the exception file does not exist.
        const QString exceptionLog = GetExceptionLogFile("Quorvane");
        QFile::remove(exceptionLog);
        prompts->Expect(TPromptKind::Information);
        form.OpenExceptionFile1->trigger();
        QCOMPARE(prompts->Last().text, "No error has been logged yet: " + exceptionLog + " does not exist.");
        {
            // Creating the empty file is enough for the next trigger to open it as a file URL.
            QFile f(exceptionLog);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        form.OpenExceptionFile1->trigger();
        form.mniHomepage->trigger();
        form.mniEmail->trigger();
        // The URLs are recorded in trigger order: the exception file, the home page, then the
        // support mail. The missing help page opened none.
        QCOMPARE(catcher.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(exceptionLog), QUrl(ProductHomePage()),
                              QUrl("mailto:" + SupportEmail())}));
        for (const char *scheme : {"file", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);

        // Show Log opens the log viewer over the debug log.
        QString logText;
        // The modal viewer is answered by copying its memLog text and closing it.
        answerModal<TLogViewerForm>([&logText](TLogViewerForm *viewer) {
            logText = viewer->memLog->toPlainText();
            viewer->close();
        });
        // A line logged just before Show Log must appear in the viewer as "[info]", a tab, then
        // the text.
        TLog::GlobalLogger()->LogInfo("a line for the log viewer");
        form.ShowLog1->trigger();
        QVERIFY(logText.contains("[info]\ta line for the log viewer"));
    }

    void aWindowThatCannotBeMadeShowsTheErrorBoxAndNoTab()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        prompts->Expect(TPromptKind::Error);
        // The factory throws, so AddForm returns nullptr, shows a "System Error" box naming the
        // support address, and leaves no tab or subwindow behind.
        QWidget *made = form.FormManager()->AddForm([] { return new FailingForm; }, "Broken");
        QCOMPARE(made, nullptr);
        QCOMPARE(prompts->Last().title, QStringLiteral("System Error"));
        QCOMPARE(prompts->Last().text, "Form create error, please send mail to " + SupportEmail() + "!");
        QCOMPARE(form.pgcChild->count(), 0);
        QVERIFY(form.MDIClient->subWindowList().isEmpty());
    }

    void treePopupViewTableDataOpensTheTable()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.show();
        m_logon.logOnSqlite(form, m_sqlite);
        select(form, "Tables", "t1");
        // View Table Data on a selected table opens its "Edit" tab, as View/Edit Data does.
        form.ObjectView()->ViewDataItem->trigger();
        QCOMPARE(form.pgcChild->tabText(0), QStringLiteral("Edit t1"));
        // Refresh keeps the tree's shape.
        form.ObjectView()->RefreshItem->trigger();
        QCOMPARE(childTexts(folder(form, "Tables")), (QStringList{"t1", "t2"}));
        form.actLogoff->trigger();
    }

    // Quitting settles every SQL window's changed row before anything closes,
    // last window first: Yes posts, No drops, Cancel or a refused post keeps
    // the program and every window as they are. Rows checked on a connection
    // of their own.
    void quittingAsksAboutEveryChangedRow()
    {
        ScriptedPrompts prompts;
        ChangedRows rows;
        // The check connection must be open before create() and before names() are used.
        QVERIFY(rows.check.db.open());
        rows.create();
        TMainForm form;
        form.show();
        rows.logOn(form, m_logon);
        // logOn uses QVERIFY inside a helper, which returns only from the helper, so the test
        // checks for failure and stops itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSqlForm *first = rows.open(form, 1);
        // The middle window is never changed, so it is never asked about. A QPointer lets the end
        // of the test see it destroyed.
        QPointer<TSqlForm> clean = rows.open(form, 2);
        TSqlForm *last = rows.open(form, 3);
        auto window = [&](TSqlForm *sql) { return qobject_cast<QMdiSubWindow *>(sql->parentWidget()); };
        // The answers in the order asked; the number of calls once all are asked.
        auto answer = [&](std::initializer_list<QMessageBox::StandardButton> answers) {
            for (QMessageBox::StandardButton a : answers)
                prompts->ExpectQuestion(a);
            // Returns the number of prompt calls expected once all the queued answers have been
            // used.
            return prompts->Calls.size() + qsizetype(answers.size());
        };

        // Cancel: the one question asked, nothing closes; the text still in
        // the last window's cell editor went into its row.
        first->DataSetSql->Edit();
        first->DataSetSql->SetText(1, "uno");
        rows.typeInCell(last, "tres");
        if (QTest::currentTestFailed())
            return;
        // The last window is asked first, so one Cancel is the only question, and nothing closes.
        qsizetype calls = answer({QMessageBox::Cancel});
        form.actExit->trigger();
        QCOMPARE(prompts->Calls.size(), calls);
        QCOMPARE(prompts->Last().title, QStringLiteral("Save"));
        QCOMPARE(prompts->Last().text, QStringLiteral("Save Changes?"));
        QCOMPARE(prompts->Last().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(form.isVisible());
        QCOMPARE(form.MDIClient->subWindowList().size(), 3);
        // The uncommitted editor text "tres" is now the row's value, and the row is still in edit
        // state.
        QCOMPARE(last->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(last->DataSetSql->Value(1).toString(), QStringLiteral("tres"));
        QCOMPARE(first->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(rows.names(), (QStringList{"one", "two", "three"}));

        // No, then Cancel on the next window asked, which comes forward:
        // the quit is off, and so is the No (the row keeps its change).
        calls = answer({QMessageBox::No, QMessageBox::Cancel});
        QVERIFY(!form.close());
        QCOMPARE(prompts->Calls.size(), calls);
        QVERIFY(form.isVisible());
        QCOMPARE(form.MDIClient->subWindowList().size(), 3);
        QCOMPARE(form.MDIClient->activeSubWindow(), window(first));
        QCOMPARE(form.pgcChild->currentIndex(), 0);
        QCOMPARE(last->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(last->DataSetSql->Value(1).toString(), QStringLiteral("tres"));
        QCOMPARE(first->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(rows.names(), (QStringList{"one", "two", "three"}));

        // No, then Yes with a post the database refuses (a key taken): the
        // box says why, the program stays, and both rows keep their change.
        first->DataSetSql->SetText(0, "3");
        answer({QMessageBox::No, QMessageBox::Yes});
        // The refused post shows an error box. The program stays open, and neither changed row is
        // dropped.
        prompts->Expect(TPromptKind::Error);
        form.actExit->trigger();
        QVERIFY(form.isVisible());
        QCOMPARE(form.MDIClient->subWindowList().size(), 3);
        QCOMPARE(first->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(first->DataSetSql->Value(1).toString(), QStringLiteral("uno"));
        QCOMPARE(last->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(last->DataSetSql->Value(1).toString(), QStringLiteral("tres"));
        QCOMPARE(rows.names(), (QStringList{"one", "two", "three"}));

        // No for the last window, Yes for the first: stored, and everything closes.
        first->DataSetSql->SetText(0, "1");
        rows.typeInCell(last, "tres");
        if (QTest::currentTestFailed())
            return;
        // No drops the last window's change, and Yes posts the first's. The form closes, and only
        // row 1 changes in the database.
        calls = answer({QMessageBox::No, QMessageBox::Yes});
        QVERIFY(form.close());
        QCOMPARE(prompts->Calls.size(), calls);
        QVERIFY(!form.isVisible());
        QVERIFY(form.MDIClient->subWindowList().isEmpty());
        QCOMPARE(rows.names(), (QStringList{"uno", "two", "three"}));
        // Delivering deferred deletes destroys the closed windows, which clears the QPointer for
        // the unchanged one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(clean.isNull());
        form.actLogoff->trigger();
        QVERIFY(!form.IsLoggedOn());
    }

    // Log Off asks the same before the connection goes: Cancel stops it with
    // no more questions, and the program stays logged on.
    void logoffAsksAboutChangedRowsFirst()
    {
        ScriptedPrompts prompts;
        ChangedRows rows;
        QVERIFY(rows.check.db.open());
        rows.create();
        TMainForm form;
        form.show();
        rows.logOn(form, m_logon);
        if (QTest::currentTestFailed())
            return;
        TSqlForm *first = rows.open(form, 1);
        TSqlForm *second = rows.open(form, 2);
        for (auto [sql, text] : {std::pair{first, "uno"}, std::pair{second, "dos"}}) {
            sql->DataSetSql->Edit();
            sql->DataSetSql->SetText(1, QString::fromLatin1(text));
        }

        // The second window is asked first; a single Cancel ends the log-off with no further
        // question.
        prompts->ExpectQuestion(QMessageBox::Cancel);
        form.actLogoff->trigger();
        QVERIFY(form.IsLoggedOn());
        QCOMPARE(form.MDIClient->subWindowList().size(), 2);
        QCOMPARE(form.pgcChild->count(), 2);
        QCOMPARE(first->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(second->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(rows.names(), (QStringList{"one", "two", "three"}));

        // No for the second window, Cancel for the first: neither row is dropped.
        prompts->ExpectQuestion(QMessageBox::No);
        prompts->ExpectQuestion(QMessageBox::Cancel);
        form.actLogoff->trigger();
        QVERIFY(form.IsLoggedOn());
        QCOMPARE(form.MDIClient->subWindowList().size(), 2);
        for (TSqlForm *sql : {first, second})
            QCOMPARE(sql->DataSetSql->State(), TDataSetState::dsEdit);
        QCOMPARE(second->DataSetSql->Value(1).toString(), QStringLiteral("dos"));
        QCOMPARE(rows.names(), (QStringList{"one", "two", "three"}));

        // Yes posts the second window's row and No drops the first's. Then the log-off completes
        // and closes every window.
        prompts->ExpectQuestion(QMessageBox::Yes);
        prompts->ExpectQuestion(QMessageBox::No);
        form.actLogoff->trigger();
        QVERIFY(!form.IsLoggedOn());
        QVERIFY(form.MDIClient->subWindowList().isEmpty());
        QCOMPARE(rows.names(), (QStringList{"one", "dos", "three"}));
    }

    void taskFilesOpenByTheirExactExtension()
    {
        ScriptedPrompts prompts;
        QStringList opened;
        // The Openers hooks record each call instead of opening task forms.
        auto &openers = TVarnellFormManager::Openers();
        openers.ImportTask = [&opened](QWidget *, const QString &file) { opened << "import " + file; };
        openers.ExportTask = [&opened](QWidget *, const QString &file) { opened << "export " + file; };
        {
            TMainForm form;
            // Only the lowercase .ilt and .elt names reach an opener. "b.ILT", "d.Elt" and "e.txt"
            // open nothing.
            for (const char *file : {"a.ilt", "b.ILT", "c.elt", "d.Elt", "e.txt"})
                form.FormManager()->OpenTaskFile(QString::fromLatin1(file));
        }
        // The hooks are reset after the form is gone, so later tests get the default openers back.
        openers = {};
        QCOMPARE(opened, (QStringList{"import a.ilt", "export c.elt"}));
    }
};

QV_UI_TEST_MAIN(MainFormTest)
#include "mainform_test.moc"
