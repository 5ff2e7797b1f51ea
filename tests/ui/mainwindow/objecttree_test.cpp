// The object tree with a create-table dialog present (a scripted one,
// registered under the dialog's class name as the real one registers
// itself): "Create Table" runs it and reloads the tree, "View Table Struct"
// hands it the selected table's structure in view-only mode.
#include "db/UCreateTableDlgBase.h"
#include "db/UDBDictionary.h"
#include "db/USqlExecutor.h"
#include "db/UTableInfo.h"
#include "platform/URttiUtil.h"
#include "support/LiveServers.h"
#include "support/MainFormFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/mainwindow/UDBObjectView.h"

#include <QSqlQuery>
#include <QTreeWidget>

namespace {
// Shared record of what the main form does to the scripted dialog. Calls are kept in the order
// they arrive, so a test can compare the whole sequence at once. Tests reset it with `dialogLog()
// = {}` right before the action they check.
struct DialogLog {
    QStringList calls;
    bool viewOnly = false;
    QStringList fieldTypes;
    // An empty string means a modal run executes nothing and reports no table created.
    QString createSql; // run on OK of a create
};
// The dialog instances are built from the registered class, not by the test, so the test and every
// instance reach the same record through this function-local static.
DialogLog &dialogLog()
{
    static DialogLog log;
    return log;
}

class ScriptedCreateTableDlg : public TCreateTableDlgBase {
public:
    // Only logs whether a creator was passed. The view-struct test expects a non-null creator
    // first and a null one last, after the modal run.
    void SetTableCreator(TTableCreator *creator) override { dialogLog().calls << (creator ? "creator" : "no creator"); }
    void SetDBDictionary(TDBDictionary *dictionary) override
    {
        // Kept for ExecuteModal, which takes its connection from here. So SetDBDictionary has to
        // come before a modal run that has createSql set.
        m_dictionary = dictionary;
        dialogLog().calls << "dictionary";
    }
    void SetTableName(const QString &) override {}
    void SetFieldList(QStringList *) override {}
    void LoadFieldList() override {}
    bool ExecuteModal() override
    {
        dialogLog().calls << "modal";
        // With no statement scripted, nothing runs and the result is whatever an earlier run on
        // this same instance left in m_created.
        if (!dialogLog().createSql.isEmpty()) {
            TUniSqlExecutor executor;
            executor.SetConnection(m_dictionary->Connection());
            // Running the same create twice makes the second run fail. The first test expects that
            // failure to reach the user as an Error prompt.
            executor.Execute(dialogLog().createSql);
            m_created = true;
        }
        return m_created;
    }
    bool Created() const override { return m_created; }
    QString GetTableName() const override { return QString(); }
    bool SupportsViewOnly() const override { return true; }
    void SetViewOnly() override { dialogLog().viewOnly = true; }
    // Copies the field types so the test can check the table's two columns, the first one starting
    // "id=".
    void LoadTableInfo(TTableInfo *info) override
    {
        dialogLog().calls << "info " + info->TableName;
        dialogLog().fieldTypes = info->FieldTypes;
    }

private:
    TDBDictionary *m_dictionary = nullptr;
    bool m_created = false;
};

// Lists the children of the first folder under the first top-level item, in tree order. It needs a
// logged-on tree: without one, topLevelItem(0) has nothing to return and the chain breaks.
QStringList tables(TMainForm &form)
{
    QStringList names;
    QTreeWidgetItem *folder = form.tvDB->topLevelItem(0)->child(0);
    for (int i = 0; i < folder->childCount(); ++i)
        names << folder->child(i)->text(0);
    return names;
}
}

class ObjectTreeTest : public QObject {
    Q_OBJECT
    ScriptedLogon m_logon;
    QString m_sqlite;

private slots:
    void initTestCase()
    {
        // Registered before any TMainForm is built, because the form's constructor already puts a
        // dialog into view-only mode. The first test checks this right after constructing the
        // form.
        TRttiUtil::RegisterClassType<ScriptedCreateTableDlg>("UCreateTableDlg.TCreateTableDlg");
        m_logon.installOnApp();
        m_sqlite = testenv::makeTempDir("tree") + "/tree.db";
        // The database object goes out of scope at the end of initTestCase. Table t1, with an
        // integer key and a blob, is therefore on disk before logon points at the file.
        testenv::ScopedDatabase db(m_sqlite);
        QVERIFY(db.db.open());
        QVERIFY(QSqlQuery(db.db).exec("create table t1 (id integer primary key, doc blob)"));
        // Points the scripted logon at the prepared file, so each test's actLogon opens it.
        m_logon.sqlite(m_sqlite);
    }
    void cleanupTestCase()
    {
        // Clears the logon dialog before the application instance is deleted.
        TQuorvane::SetLogonDialog({});
        delete AppInstance;
    }

    void createTableRunsTheDialogAndReloadsTheTree()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        // The view-only flag was set while the form was being built, so it has to be read before
        // the log is reset below.
        QVERIFY(dialogLog().viewOnly); // the tree's structure dialog
        form.actLogon->trigger();
        QVERIFY(form.ObjectView()->CreateTableItem->isEnabled());
        // Reset after logon, so the log holds only what Create Table does.
        dialogLog() = {};
        dialogLog().createSql = "create table made_here (id int)";
        form.ObjectView()->CreateTableItem->trigger();
        QCOMPARE(dialogLog().calls, (QStringList{"creator", "dictionary", "modal"}));
        // made_here now sits before t1, so the tree was reloaded after the dialog created the
        // table.
        QCOMPARE(tables(form), (QStringList{"made_here", "t1"}));

        // A failing run still reloads the tree; its error reaches the user.
        dialogLog() = {};
        // The same statement again: made_here already exists, so the create fails, and the test
        // expects an Error prompt naming the table.
        dialogLog().createSql = "create table made_here (id int)";
        prompts->Expect(TPromptKind::Error);
        form.ObjectView()->CreateTableItem->trigger();
        QVERIFY(prompts->Last().text.contains("made_here"));
        // The failure still left a reloaded tree with both tables in it.
        QCOMPARE(tables(form), (QStringList{"made_here", "t1"}));
        form.actLogoff->trigger();
    }

    void viewTableStructShowsTheSelectedTable()
    {
        ScriptedPrompts prompts;
        TMainForm form;
        form.actLogon->trigger();
        // After logon no table is current, and the struct action stays disabled until one is.
        QVERIFY(!form.ObjectView()->ViewStructItem->isEnabled());
        // Top level, then its first folder, then that folder's second child, which the next check
        // confirms is t1.
        QTreeWidgetItem *t1 = form.tvDB->topLevelItem(0)->child(0)->child(1);
        QCOMPARE(t1->text(0), QStringLiteral("t1"));
        form.tvDB->setCurrentItem(t1);
        QVERIFY(form.ObjectView()->ViewStructItem->isEnabled());
        dialogLog() = {};
        form.ObjectView()->ViewStructItem->trigger();
        // The dialog gets a creator and the dictionary, then t1's info before the modal run, and
        // afterwards a null creator.
        QCOMPARE(dialogLog().calls, (QStringList{"creator", "dictionary", "info t1", "modal", "no creator"}));
        QCOMPARE(dialogLog().fieldTypes.size(), 2);
        QVERIFY(dialogLog().fieldTypes.at(0).startsWith("id="));

        // Without a table selected it says so.
        form.tvDB->setCurrentItem(form.tvDB->topLevelItem(0));
        prompts->Expect(TPromptKind::Information);
        // Called directly rather than through ViewStructItem, which this test found disabled while
        // no table was current.
        form.ObjectView()->ViewTableStructClick();
        QCOMPARE(prompts->Last().text, QStringLiteral("Please select a table."));
        form.actLogoff->trigger();
    }
};

QV_UI_TEST_MAIN(ObjectTreeTest)
#include "objecttree_test.moc"
