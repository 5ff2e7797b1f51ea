// The logon window and the file-based logon forms: type switching, the
// connect sequence with its status texts, saved logons preselected, the
// input checks of every form, and the types this machine cannot reach.
#include "db/adapters/access/UAccessDBLogonOption.h"
#include "db/adapters/dbf/UDBFDBLogonOption.h"
#include "db/adapters/mssql/UMsSqlDBLogonOption.h"
#include "db/adapters/oracle/UOracleDBLogonOption.h"
#include "lob/UQuorvane.h"
#include "shell/UApp.h"
#include "support/LogonWindowFixture.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/logon/UConfigCliDlg.h"
#include "ui/logon/UDB2LogonForm.h"
#include "ui/logon/UDBFLogonForm.h"
#include "ui/logon/UMsSqlLogonForm.h"
#include "ui/logon/UOracleLogonForm.h"
#include "ui/logon/USqliteLogonForm.h"

#include "platform/URegistry.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace {
// A small SQLite database file with one table.
QString makeSqliteFile(const QString &name)
{
    // Each call makes its own temporary folder through the test support, so two databases with the
    // same name do not collide.
    const QString file = testenv::makeTempDir("sqlite") + "/" + name;
    {
        // The connection name includes the file name, so helpers for different files never share a
        // Qt connection. The inner block destroys `db` before `removeDatabase`, which Qt expects
        // so that no handle to the connection is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make-" + name);
        db.setDatabaseName(file);
        db.open();
        // Creating the table leaves a real SQLite file on disk with table t (id, b). The logon
        // tests need such a file, because a missing file is refused.
        QSqlQuery(db).exec("create table t (id integer primary key, b blob)");
        db.close();
    }
    QSqlDatabase::removeDatabase("make-" + name);
    return file;
}

// Returns the item texts of a combo box in index order; the tests use it to compare whole lists.
QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A form whose designer forgot the connect controls.
class BrokenLogonForm : public TDBLogonForm {
public:
    // This object name is what appears in the "Can not find … in 'BrokenLogonForm'" messages that
    // `missingControlsAreNamed` expects.
    BrokenLogonForm() { setObjectName("BrokenLogonForm"); }
    // Calls the base form's recent-list loader, which needs a `cbbRecentDatabases` control that
    // this form does not have.
    void InitForm() override { LoadRecentDatabases(); }
    bool ValidateInput() override { return true; }
    void LoadFromOption() override {}
    void SaveToOption() override {}
};

// Stands in for the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds every URL handed to `open`, in call order; the help test expects exactly one.
    QList<QUrl> opened;
public slots:
    // Declared as a slot because `QDesktopServices::setUrlHandler` calls it by the name "open".
    void open(const QUrl &url) { opened << url; }
};

// One row of `inputChecksOfEveryForm`. `type` is the text chosen in the type list and `fill` puts
// the form into the refused state. `message` is the exact information text, and `focus` is the
// object name of the control that must hold focus afterwards.
struct ValidationCase {
    const char *type;
    std::function<void(LogonWindowFixture &)> fill;
    QString message;
    QString focus;
};
}

class LogonWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. It fails when an earlier connect left an override cursor set, which
    // also covers the cursor a refused or failed connect would leave behind.
    void init() { QVERIFY(!QApplication::overrideCursor()); }

    // Checks which saved logon is preselected: the one named by the last server when it is still
    // in the list, otherwise the first entry.
    void recentLogonsChooseTheLastOrElseTheFirst()
    {
        // Access logons never connect here, so these are its only saved ones.
        TAccessDBLogonOption option;
        // Saves three Access logons under their file paths. Each user name is built from the base
        // name, so b.mdb gets "b-user", which lets the test see which logon filled the form.
        for (const QString file : {"/data/a.mdb", "/data/b.mdb", "/data/c.mdb"}) {
            option.Database = file;
            option.Username = QFileInfo(file).baseName() + "-user";
            option.SaveToRegistry(file);
        }
        // The upper-case path still selects "/data/b.mdb" below, which shows the match ignores
        // case.
        option.SetLastServer("/DATA/B.MDB"); // compared without case
        LogonWindowFixture f;
        // Access is the first type in the list, so opening the window shows the Access form.
        QCOMPARE(f.window->cbbDBType->currentText(), QStringLiteral("Access"));
        auto *recent = f.control<QComboBox>("cbbRecentDatabases");
        QCOMPARE(recent->count(), 3);
        QCOMPARE(recent->currentText(), QStringLiteral("/data/b.mdb"));
        QCOMPARE(f.control<QLineEdit>("edtAccessFile")->text(), QStringLiteral("/data/b.mdb"));
        QCOMPARE(f.control<QLineEdit>("edtUsername")->text(), QStringLiteral("b-user"));

        // Choosing another saved logon shows its values.
        recent->setCurrentIndex(2);
        // `setCurrentIndex` alone does not emit `activated`, which Qt sends only for user choices,
        // so the test emits it to run the form's "load this logon" handling.
        emit recent->activated(2);
        QCOMPARE(f.control<QLineEdit>("edtUsername")->text(), QStringLiteral("c-user"));

        // A last server that no saved logon matches: after reopening, the form falls back to the
        // first entry, "/data/a.mdb".
        option.SetLastServer("/data/gone.mdb");
        f.open();
        QCOMPARE(f.control<QComboBox>("cbbRecentDatabases")->currentText(), QStringLiteral("/data/a.mdb"));
        QCOMPARE(f.control<QLineEdit>("edtUsername")->text(), QStringLiteral("a-user"));
    }

    // For three types, checks that Tab moves from the type list through every focusable field of
    // the embedded form before it reaches the window's Connect, Cancel and Help buttons.
    void tabGoesThroughTheFormsFieldsBeforeTheButtons()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        for (const QString type : {"SQLite", "PostgreSQL", "Access"}) {
            f.choose(type);
            // The form's fields a user can tab to.
            int fields = 0;
            // Counts only widgets a user can reach with Tab: Tab focus is allowed, there is no
            // focus proxy, the widget is visible within the window, and it is enabled. Widgets
            // that fail any of these are skipped by Tab anyway.
            for (QWidget *w : f.form()->findChildren<QWidget *>())
                if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(f.window.get())
                    && w->isEnabled())
                    ++fields;
            // Requires at least three fields, so a form whose fields were all filtered out cannot
            // pass with an empty expected list.
            QVERIFY2(fields > 2, qPrintable(type));
            f.window->cbbDBType->setFocus();
            QStringList order;
            // Presses Tab `fields` + 3 times. For example, with 5 fields the eight stops must be 5
            // × "field", then btConnect, btCancel and btnHelp.
            for (int i = 0; i < fields + 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *w = QApplication::focusWidget();
                // Any stop inside the form is recorded only as "field", so the order among the
                // form's own fields is not checked, only that all of them come before the buttons.
                order << (f.form()->isAncestorOf(w) ? QStringLiteral("field") : w->objectName());
            }
            // From the type list through every field, then the window's three buttons.
            QStringList expected(fields, QStringLiteral("field"));
            expected << "btConnect"
                     << "btCancel"
                     << "btnHelp";
            QCOMPARE(order, expected);
        }
    }

    // Checks the window title, the nine types in their order, that each type embeds its own form
    // class in `pnlDBLogon` with the form's own connect controls hidden, the help message for a
    // missing page, and that the forms outlive the window.
    void windowListsTheTypesAndEmbedsTheChosenForm()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Quorvane Logon"));
        QStringList items;
        for (int i = 0; i < f.window->cbbDBType->count(); ++i)
            items << f.window->cbbDBType->itemText(i);
        QCOMPARE(
            items,
            (QStringList{"Access", "DB2", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite", "DBF", "ODBC"}));
        // Opening the window makes Access current on both proxies.
        QCOMPARE(f.db.GetDBType(), QStringLiteral("Access"));
        // Parallel to `items`: the entry at index i is the class expected for the type at index i.
        const QStringList classes = {"TAccessLogonForm", "TDB2LogonForm",      "TMysqlLogonForm",
                                     "TOracleLogonForm", "TPostgresLogonForm", "TMsSqlLogonForm",
                                     "TSqliteLogonForm", "TDBFLogonForm",      "TODBCLogonForm"};
        for (int i = 0; i < items.size(); ++i) {
            f.choose(items.at(i));
            QCOMPARE(f.form()->ClassName(), classes.at(i));
            // Embedding means the form is re-parented into the window's logon panel.
            QCOMPARE(f.form()->parentWidget(), f.window->pnlDBLogon);
            QVERIFY(f.form()->isVisible());
            // Embedded: the form's own connect controls are hidden.
            QVERIFY(!f.control<QPushButton>("btnConnect")->isVisible());
            QVERIFY(!f.control<QPushButton>("btnHelp")->isVisible());
            QVERIFY(!f.control<QLabel>("lblConnect")->isVisible());
            QCOMPARE(f.status(), QStringLiteral("Not Connected."));
        }
        // "SQL Server" finds the "Sql Server" factory; its help topic is mssql.
        f.choose("SQL Server");
        // The provider name is compared in lower case, because the type list says "SQL Server"
        // while the factory is found under "Sql Server".
        QCOMPARE(f.connection()->ProviderName().toLower(), QStringLiteral("sql server"));
        QCOMPARE(f.lob.DBType, QStringLiteral("SQL Server"));
        QVERIFY(f.lob.GetCurrentFactory());
        // No help page is installed here, so Help reports one information message naming the
        // missing mssql page.
        prompts->Expect(TPromptKind::Information);
        f.window->btnHelp->click();
        QCOMPARE(prompts->Last().title, QStringLiteral("Help"));
        QVERIFY2(prompts->Last().text.endsWith("/help/logon/mssql_logon.html is missing."),
                 qPrintable(prompts->Last().text));
        QVERIFY(prompts->Last().text.startsWith("Help is not installed: "));
        // The forms outlive the window.
        TDBLogonForm *form = f.form();
        f.window.reset();
        QVERIFY(!form->parentWidget());
        QVERIFY(!form->isVisible());
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // Both spellings of the SQL Server type map to the "mssql" topic; the other types map to their
    // lower-case names.
    void helpTopicsOfTheTypes()
    {
        QCOMPARE(TDBLogonForm::HelpTopic("SQL Server"), QStringLiteral("mssql"));
        QCOMPARE(TDBLogonForm::HelpTopic("Sql Server"), QStringLiteral("mssql"));
        QCOMPARE(TDBLogonForm::HelpTopic("PostgreSQL"), QStringLiteral("postgresql"));
        QCOMPARE(TDBLogonForm::HelpTopic("ODBC"), QStringLiteral("odbc"));
    }

    // A successful SQLite connect accepts the window, shows a green "Connected." and stores the
    // file both as a saved logon and as the last server. Reopening the window then preselects that
    // file.
    void sqliteLogonIsSavedAndPreselectedNextTime()
    {
        ScriptedPrompts prompts;
        const QString file = makeSqliteFile("shop.db");
        LogonWindowFixture f;
        f.choose("SQLite");
        f.set("edtSqliteFile", file);
        // The checks that follow run right after the click, so the whole connect happens within
        // it.
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY(f.connection()->Connected());
        QCOMPARE(f.connection()->Database(), file);
        QCOMPARE(f.window->result(), int(QDialog::Accepted));
        QCOMPARE(f.status(), QStringLiteral("Connected."));
        QCOMPARE(f.statusColour(), kGreen);
        QVERIFY(f.saved().contains(file));
        QCOMPARE(f.option()->GetLastServer(), file);
        QVERIFY(!QApplication::overrideCursor());

        // Disconnects before the window is reopened, so the second opening starts from a
        // connection that is not open.
        f.connection()->Disconnect();
        f.open();
        f.choose("SQLite");
        QCOMPARE(f.control<QComboBox>("cbbRecentDatabases")->currentText(), file);
        QCOMPARE(f.control<QLineEdit>("edtSqliteFile")->text(), file);
    }

    // Two paths that differ only in letter case must stay separate saved logons, each restoring
    // its own file.
    void sqliteFilesDifferingByCaseAloneStaySeparateLogons()
    {
        // Two files here, one on Windows: each keeps its own saved logon.
        ScriptedPrompts prompts;
        const QString upper = makeSqliteFile("Orders.db");
        // A copy under the lower-case name in the same folder. On a case-sensitive file system
        // this is a second file.
        const QString lower = QFileInfo(upper).absolutePath() + "/orders.db";
        QVERIFY(QFile::copy(upper, lower));
        LogonWindowFixture f;
        f.choose("SQLite");
        for (const QString &file : {upper, lower}) {
            auto *edit = f.control<QLineEdit>("edtSqliteFile");
            // The path is typed key by key over the selected old text, as a user would enter it,
            // instead of being set in one call.
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, file);
            // Saving the password is turned off, so the saved logon holds only the file.
            f.check("chkSavePassword", false);
            f.window->btConnect->click();
            QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join("\n")));
            QCOMPARE(f.connection()->Database(), file);
            f.connection()->Disconnect();
            f.open();
            f.choose("SQLite");
        }
        QVERIFY(f.saved().contains(upper));
        QVERIFY(f.saved().contains(lower));
        // The last one used comes first, showing its own file.
        auto *recent = f.control<QComboBox>("cbbRecentDatabases");
        // The file connected to last is the current entry after reopening.
        QCOMPARE(recent->currentText(), lower);
        QCOMPARE(f.control<QLineEdit>("edtSqliteFile")->text(), lower);
        // Each entry of the list fills in its own file.
        recent->setFocus();
        // Walks to entry i with Home and then i presses of Down, and checks after each move that
        // the file edit shows the text of the current entry.
        for (int i = 0; i < recent->count(); ++i) {
            QTest::keyClick(recent, Qt::Key_Home);
            for (int k = 0; k < i; ++k)
                QTest::keyClick(recent, Qt::Key_Down);
            QCOMPARE(recent->currentIndex(), i);
            QCOMPARE(f.control<QLineEdit>("edtSqliteFile")->text(), recent->currentText());
        }
    }

    // A path typed with a doubled slash is stored as the last server exactly as typed, and that
    // same text is preselected on the next opening.
    void theLastLogonIsPreselectedWhenItsPathHasADoubleSlash()
    {
        ScriptedPrompts prompts;
        const QString first = makeSqliteFile("first.db");
        const QString second = makeSqliteFile("second.db");
        // Same file as `second`, but written with "//" before the file name.
        const QString typed = QFileInfo(second).absolutePath() + "//second.db";
        LogonWindowFixture f;
        f.choose("SQLite");
        for (const QString &file : {first, typed}) {
            auto *edit = f.control<QLineEdit>("edtSqliteFile");
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, file);
            f.window->btConnect->click();
            QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join("\n")));
            QVERIFY(f.connection()->Connected());
            f.connection()->Disconnect();
            f.open();
            f.choose("SQLite");
        }
        // The last server keeps the doubled slash, so it is not normalized before it is stored.
        QCOMPARE(f.option()->GetLastServer(), typed);
        // The file used last, not the first of the list.
        QCOMPARE(f.control<QLineEdit>("edtSqliteFile")->text(), typed);
    }

    // Writes one good and one unreadable PostgreSQL logon straight into the settings store.
    // Opening the form must warn about the unreadable one and still open with defaults, with the
    // good logon reachable from the list.
    void aDamagedSavedLogonIsToldAndTheFormStillOpens()
    {
        // Hand edits or a write cut short: numbers that do not read back.
        const struct {
            const char *what;
            QList<QPair<QString, QString>> values;
            QString error;
        } cases[] = {
            {"port not a number", {{"Port", "abc"}}, "Invalid data type for 'Port'"},
            {"tunnel without its port", {{"Port", "5432"}, {"UseSSH", "1"}}, "Invalid data type for 'SSHPort'"},
        };
        // Settings key under which the PostgreSQL logons are kept; each case removes it first, so
        // cases do not see each other's entries.
        const QString list = TDBLogonOption::RegistryKeyOfType("PostgreSQL");
        for (const auto &c : cases) {
            TRegistry().DeleteKey(list);
            {
                TRegistry reg;
                // The second argument creates the key when it is missing; the good logon uses port
                // 5433, so loading it is distinguishable from the default 5432.
                QVERIFY(reg.OpenKey(list + "\\good@h:5432:db", true));
                for (const auto &[name, value] : QList<QPair<QString, QString>>{
                         {"Server", "good.example"}, {"Port", "5433"}, {"Username", "good"}, {"Database", "db"}})
                    reg.WriteString(name, value);
                QVERIFY(reg.OpenKey("\\" + list + "\\bad@h:5432:db", true));
                reg.WriteString("Server", "bad.example");
                for (const auto &[name, value] : c.values)
                    reg.WriteString(name, value);
                QVERIFY(reg.OpenKey("\\" + list, true));
                // The last server points at the damaged logon, so opening the form tries to load
                // it and produces the one expected warning.
                reg.WriteString("LastServer", "bad@h:5432:db");
                // Writes the settings out before the fixture reads them.
                reg.Flush();
            }
            ScriptedPrompts prompts;
            prompts->Expect(TPromptKind::Warning);
            LogonWindowFixture f;
            f.choose("PostgreSQL");
            QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join("\n")));
            QVERIFY2(f.form(), c.what);
            QCOMPARE(prompts->Last().text,
                     "The saved logon \"bad@h:5432:db\" in " + QDir::toNativeSeparators(TRegistry::StoreFileName())
                         + " cannot be read: " + c.error + ". Connecting with the settings shown saves it anew.");
            // The form starts from the defaults, the other logon a key press away.
            QCOMPARE(f.control<QLineEdit>("edtPort")->text(), QStringLiteral("5432"));
            auto *recent = f.control<QComboBox>("cbbRecentDatabases");
            QCOMPARE(comboItems(recent), (QStringList{"bad@h:5432:db", "good@h:5432:db"}));
            recent->setFocus();
            // End moves to the last entry, which loads the good logon's server and its port 5433.
            QTest::keyClick(recent, Qt::Key_End);
            QCOMPARE(recent->currentText(), QStringLiteral("good@h:5432:db"));
            QCOMPARE(f.control<QLineEdit>("edServer")->text(), QStringLiteral("good.example"));
            QCOMPARE(f.control<QLineEdit>("edtPort")->text(), QStringLiteral("5433"));
            // Choosing the damaged one again says so and leaves the form as it was.
            prompts->Expect(TPromptKind::Error);
            QTest::keyClick(recent, Qt::Key_Home);
            QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join("\n")));
            QVERIFY(prompts->Last().text.contains("cannot be read: " + c.error));
            QCOMPARE(f.control<QLineEdit>("edServer")->text(), QStringLiteral("good.example"));
        }
        // Removes the test logons so later tests start without them.
        TRegistry().DeleteKey(list);
    }

    // A missing SQLite file must be refused with an error, and the file must not be created:
    // SQLite by default creates a missing file on open. The failure also leaves the window open,
    // the status red and the saved list unchanged.
    void sqliteMissingFileIsRefusedNotCreated()
    {
        ScriptedPrompts prompts;
        const QString file = testenv::makeTempDir("nofile") + "/missing.db";
        LogonWindowFixture f;
        f.choose("SQLite");
        const QStringList before = f.saved();
        f.set("edtSqliteFile", file);
        prompts->Expect(TPromptKind::Error);
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(prompts->Last().title, QStringLiteral("Cannot Connect."));
        // The exact text includes two blanks before "Sqlite file:".
        QCOMPARE(prompts->Last().text,
                 "Can not open SQLite database \"" + file + "\": the file does not exist  Sqlite file: " + file);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!f.connection()->Connected());
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.status(), QStringLiteral("Cannot Connect."));
        QCOMPARE(f.statusColour(), kRed);
        // A failed connect adds no saved logon.
        QCOMPARE(f.saved(), before);
        QVERIFY(!QApplication::overrideCursor());
    }

    // A non-blank password asks for encryption and is refused without saving anything, while a
    // password of blanks alone connects to the plain file with the default encryption setting.
    void sqlitePasswordAsksForEncryptionThisBuildLacks()
    {
        ScriptedPrompts prompts;
        const QString file = makeSqliteFile("secret.db");
        LogonWindowFixture f;
        f.choose("SQLite");
        const QStringList before = f.saved();
        f.set("edtSqliteFile", file);
        f.set("edtPassword", "secret");
        prompts->Expect(TPromptKind::Error);
        f.window->btConnect->click();
        QCOMPARE(prompts->Last().text,
                 "Encrypted SQLite databases can not be opened by this build: leave the password empty to open a "
                 "plain SQLite file.  Sqlite file: "
                     + file);
        QVERIFY(!f.connection()->Connected());
        QCOMPARE(f.saved(), before);
        // Blanks only are no password: a plain connect.
        f.set("edtPassword", "   ");
        f.window->btConnect->click();
        QVERIFY(f.connection()->Connected());
        QCOMPARE(f.connection()->SpecificOptions().Values("EncryptionAlgorithm"), QStringLiteral("leDefault"));
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // Runs one SQLite form outside the logon window and checks its button and status texts in
    // config mode, in single-logon mode and after it was embedded.
    void statusTextsFollowTheUseMode()
    {
        ScriptedPrompts prompts;
        const QString file = makeSqliteFile("modes.db");
        // A logon object of its own with the SQLite type, whose form is driven directly.
        TDBLogon logon("SQLite");
        auto *form = dynamic_cast<TSqliteLogonForm *>(logon.GetLogonForm());
        QVERIFY(form);
        auto *label = form->findChild<QLabel *>("lblConnect");
        auto *button = form->findChild<QPushButton *>("btnConnect");
        // Config mode: the button reads "Test Connection" and the status starts empty.
        form->SetFormUseMode(fumConfig);
        QCOMPARE(button->text(), QStringLiteral("Test Connection"));
        QCOMPARE(label->text(), QString());
        form->ShowConnecting();
        QCOMPARE(label->text(), QStringLiteral("Connecting ..."));
        // While connecting, the label uses the normal palette text colour, not green or red.
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 QApplication::palette(label).color(QPalette::WindowText));
        // `edtSqliteFile` is a composite widget; the line edit inside it carries the same object
        // name and holds the path.
        form->edtSqliteFile->findChild<QLineEdit *>("edtSqliteFile")->setText(file);
        // A successful test connect in config mode shows "Successful!" in green.
        form->TryConnect();
        QCOMPARE(label->text(), QStringLiteral("Successful!"));
        QCOMPARE(label->palette().color(QPalette::WindowText), kGreen);
        // Logs off, so the single-logon dialog below starts without a connection.
        logon.Logoff();

        form->SetFormUseMode(fumSingleLogon);
        QCOMPARE(form->windowTitle(), QStringLiteral("Logon - Quorvane"));
        QCOMPARE(button->text(), QStringLiteral("Connect"));
        QCOMPARE(label->text(), QStringLiteral("Not Connected."));
        QVERIFY(button->isVisibleTo(form) && label->isVisibleTo(form));

        // A form embedded in the logon window before stands alone again.
        form->SetFormUseMode(fumSwitchLogon);
        QVERIFY(!button->isVisibleTo(form));
        form->SetFormUseMode(fumSingleLogon);
        QVERIFY(button->isVisibleTo(form) && label->isVisibleTo(form));
        // The single-logon dialog closes itself once connected.
        QTimer::singleShot(0, form, [form] { form->findChild<QPushButton *>("btnConnect")->click(); });
        QVERIFY(logon.LogonByDialog());
        QCOMPARE(label->text(), QStringLiteral("Connected."));
        QCOMPARE(form->windowType(), Qt::Dialog);
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // Every form refuses its incomplete or invalid input with one information message, moves focus
    // to the offending control, and does not start a connect.
    void inputChecksOfEveryForm()
    {
        const QString dir = testenv::makeTempDir("checks");
        // Fills every DB2 field validly with protocol index 0, so that each DB2 case blanks just
        // one field and only that check fails.
        const auto fillDB2 = [](LogonWindowFixture &f) {
            f.pick("rgProtocol", 0);
            f.set("edtHostname", "db2host");
            f.set("edtPort", "50000");
            f.set("edtServer", "sample");
            f.set("edtUsername", "db2inst1");
            f.set("edtPassword", "pw");
        };
        // Fills every Oracle field validly with protocol index 1, which shows server, port and
        // database edits instead of the alias list.
        const auto fillOracle = [](LogonWindowFixture &f) {
            f.set("edtUsername", "scott");
            f.set("edtPassword", "tiger");
            f.pick("rgProtocol", 1);
            f.set("edtServer", "orahost");
            f.set("edtPort", "1521");
            f.set("edtDatabase", "XE");
        };
        QList<ValidationCase> cases = {
            {"Access", [](LogonWindowFixture &f) { f.set("edtAccessFile", ""); }, "Please input Access file name.",
             "edtAccessFile"},
            {"SQLite", [](LogonWindowFixture &f) { f.set("edtSqliteFile", ""); }, "Please input Sqlite file name.",
             "edtSqliteFile"},
            {"DBF", [](LogonWindowFixture &f) { f.set("edtDbfPath", ""); }, "Please input DBF path.", "edtDbfPath"},
            {"DBF", [dir](LogonWindowFixture &f) { f.set("edtDbfPath", dir + "/none"); },
             "Path " + dir + "/none not exists.", "edtDbfPath"},
            {"PostgreSQL", [](LogonWindowFixture &f) { f.set("edServer", ""); }, "Please input Server.", "edServer"},
            {"SQL Server", [](LogonWindowFixture &f) { f.set("edServer", ""); }, "Please input Server.", "edServer"},
            {"ODBC", [](LogonWindowFixture &f) { f.control<QComboBox>("cbbDSN")->setCurrentIndex(-1); },
             "Please choice DSN.", "cbbDSN"},
            {"MySQL",
             [](LogonWindowFixture &f) {
                 // The host is only blanks, and the expected message shows that the SSH checks
                 // trim their input.
                 f.check("chkUseSSH", true);
                 f.set("edSSHHost", "  ");
             },
             "Please input SSH Host Address.", "edSSHHost"},
            {"MySQL",
             [](LogonWindowFixture &f) {
                 f.check("chkUseSSH", true);
                 f.set("edSSHHost", "h");
                 f.set("edSSHUserName", " ");
             },
             "Please input SSH Username.", "edSSHUserName"},
            {"MySQL",
             [](LogonWindowFixture &f) {
                 f.check("chkUseSSH", true);
                 f.set("edSSHHost", "h");
                 f.set("edSSHUserName", "u");
                 f.set("edSSHPassword", " ");
             },
             "Please input SSH Password.", "edSSHPassword"},
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 fillDB2(f);
                 f.set("edtHostname", "");
             },
             "Please input Hostname.", "edtHostname"},
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 fillDB2(f);
                 f.set("edtPort", "");
             },
             "Please input Port.", "edtPort"},
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 fillDB2(f);
                 f.set("edtServer", "");
             },
             "Please input Database.", "edtServer"},
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 fillDB2(f);
                 f.set("edtUsername", "");
             },
             "Please input Username.", "edtUsername"},
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 fillDB2(f);
                 f.set("edtPassword", "");
             },
             "Please input edtPassword.", "edtPassword"},
            // "Standard" skips the host and port checks.
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 // With protocol index 1 the empty host is not reported; the first failure is the
                 // empty password.
                 fillDB2(f);
                 f.pick("rgProtocol", 1);
                 f.set("edtHostname", "");
                 f.set("edtPassword", "");
             },
             "Please input edtPassword.", "edtPassword"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.set("edtUsername", "");
             },
             "Please input Username", "edtUsername"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.set("edtPassword", "");
             },
             "Please input Password", "edtPassword"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.set("edtServer", "");
             },
             "Please input Server IP", "edtServer"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.set("edtPort", "");
             },
             "Please input Port", "edtPort"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.set("edtDatabase", "");
             },
             "Please input Database", "edtDatabase"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.pick("rgProtocol", 0);
                 // Protocol index 0 uses the alias combo, so an empty alias gives the "select or
                 // input" message.
                 f.set("cbbAliases", "");
             },
             "Please select or input Database", "cbbAliases"},
        };
        // A port that is not a whole number from 1 to 65535 is refused before
        // any connect, naming the text (never replaced by the default port).
        const auto badPort = [](const QString &text) {
            return QStringLiteral("The port \"%1\" is not a whole number from 1 to 65535.").arg(text);
        };
        // Port cases. 0, 70000 and 99999 are outside 1 to 65535, and "55432x" is not a whole
        // number.
        cases.append({
            {"PostgreSQL", [](LogonWindowFixture &f) { f.set("edtPort", "0"); }, badPort("0"), "edtPort"},
            {"PostgreSQL", [](LogonWindowFixture &f) { f.set("edtPort", "55432x"); }, badPort("55432x"), "edtPort"},
            {"SQL Server", [](LogonWindowFixture &f) { f.set("edtPort", "70000"); }, badPort("70000"), "edtPort"},
            {"MySQL",
             [](LogonWindowFixture &f) {
                 // SSH is turned off, so only the main port is checked.
                 f.check("chkUseSSH", false);
                 f.set("edPort", "0");
             },
             badPort("0"), "edPort"},
            {"MySQL",
             [](LogonWindowFixture &f) {
                 f.set("edPort", "3306");
                 f.check("chkUseSSH", true);
                 f.set("edSSHHost", "h");
                 f.set("edSSHUserName", "u");
                 f.set("edSSHPassword", "p");
                 // The tunnel port has its own message, worded "The SSH port".
                 f.set("seSSHPort", "0");
             },
             "The SSH port \"0\" is not a whole number from 1 to 65535.", "seSSHPort"},
            {"DB2",
             [fillDB2](LogonWindowFixture &f) {
                 fillDB2(f);
                 f.set("edtPort", "99999");
             },
             badPort("99999"), "edtPort"},
            {"Oracle",
             [fillOracle](LogonWindowFixture &f) {
                 fillOracle(f);
                 f.set("edtPort", "0");
             },
             badPort("0"), "edtPort"},
        });
        // One window serves all the cases, and each case first switches to its type.
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        // The window is made active, so the focus checks below see real focus changes.
        QApplication::setActiveWindow(f.window.get());
        for (const ValidationCase &c : cases) {
            f.choose(c.type);
            c.fill(f);
            prompts->Expect(TPromptKind::Information);
            // The prompt count before the click; the check below requires exactly one more.
            const qsizetype calls = prompts->Calls.size();
            f.window->btConnect->click();
            const QString where = QStringLiteral("%1: %2").arg(c.type, c.message);
            QVERIFY2(prompts->Calls.size() == calls + 1, qPrintable(where));
            QCOMPARE(prompts->Last().text, c.message);
            QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
            // The message is not enough: focus must move to the control named in the case.
            QCOMPARE(f.focused(), c.focus);
            QVERIFY2(!f.connection()->Connected(), qPrintable(where));
            QVERIFY2(f.window->isVisible(), qPrintable(where));
            // A refused input is not a connect attempt.
            QCOMPARE(f.status(), QStringLiteral("Not Connected."));
            // On the MySQL form the tab page holding the offending control is brought forward:
            // tsSSH for the SSH controls, otherwise tsMysql.
            if (QString(c.type) == "MySQL")
                QCOMPARE(f.control<QTabWidget>("pgc1")->currentWidget()->objectName(),
                         c.focus.contains("SSH") ? QStringLiteral("tsSSH") : QStringLiteral("tsMysql"));
        }
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // An empty port edit connects to the type's default port, and the logon
    // saved after the connect names that port (a saved port is a number).
    void anEmptyPortIsSavedAsTheDefaultPort()
    {
        // For each type, `param` is the default-port entry expected in the parameter text when the
        // port edit is empty.
        const struct {
            const char *type, *edit, *param;
        } cases[] = {{"PostgreSQL", "edtPort", "postgres_port=\"5432\""},
                     {"MySQL", "edPort", "mysql_port=\"3306\""},
                     {"SQL Server", "edtPort", "mssql_port=\"1433\""}};
        LogonWindowFixture f;
        for (const auto &c : cases) {
            f.choose(c.type);
            f.set(c.edit, "");
            // Copies the form into the option without connecting, so only the port handling is
            // exercised.
            f.form()->SaveToOption();
            QVERIFY2(f.option()->GetParamsText().contains(c.param), qPrintable(f.option()->GetParamsText()));
            // Saving must not throw for the default port. Each case saves under a unique name, so
            // the cases do not overwrite each other.
            try {
                f.option()->SaveToRegistry(testenv::uniqueName("port"));
            } catch (const Exception &e) {
                QFAIL(qPrintable(QString(c.type) + ": " + e.message()));
            }
        }
    }

    // On this machine Oracle, DB2, SQL Server and Access cannot connect. Each case must raise one
    // error naming what is missing, leave the window open and save nothing, and no new Access file
    // may be created.
    void typesWithoutADriverSayWhatIsMissing()
    {
        const QString dir = testenv::makeTempDir("nodriver");
        // 4096 zero bytes: a file that exists under an Access name but has no usable content.
        QFile mdb(dir + "/old.mdb");
        QVERIFY(mdb.open(QIODevice::WriteOnly));
        mdb.write(QByteArray(4096, '\0'));
        mdb.close();
        // `parts` are substrings that must all appear in the error text.
        struct Case {
            const char *type;
            std::function<void(LogonWindowFixture &)> fill;
            QStringList parts;
        };
        const QList<Case> cases = {
            {"Oracle",
             [](LogonWindowFixture &f) {
                 f.set("edtUsername", "scott");
                 f.set("edtPassword", "tiger");
                 f.pick("rgProtocol", 0);
                 f.set("cbbAliases", "XE");
             },
             {"QOCI", "Can not connect with protocol \"OCI Connect\", please try with protocol \"TCP/IP Connect\"."}},
            {"Oracle",
             [](LogonWindowFixture &f) {
                 f.set("edtUsername", "scott");
                 f.set("edtPassword", "tiger");
                 f.pick("rgProtocol", 1);
                 f.set("edtServer", "127.0.0.1");
                 f.set("edtPort", "1521");
                 f.set("edtDatabase", "XE");
             },
             {"QOCI"}},
            {"DB2",
             [](LogonWindowFixture &f) {
                 f.pick("rgProtocol", 0);
                 f.set("edtHostname", "127.0.0.1");
                 f.set("edtPort", "50000");
                 f.set("edtServer", "sample");
                 f.set("edtUsername", "db2inst1");
                 f.set("edtPassword", "pw");
             },
             {"QDB2"}},
            {"SQL Server",
             [](LogonWindowFixture &f) {
                 f.set("edServer", "127.0.0.1");
                 // SQL authentication with a user and password on port 1, so the attempt goes as
                 // far as the driver.
                 f.set("edtPort", "1");
                 f.pick("cbbAuthentication", 1);
                 f.set("edUsername", "sa");
                 f.set("edPassword", "pw");
             },
             {"SQL Server"}},
            {"Access",
             [dir](LogonWindowFixture &f) { f.set("edtAccessFile", dir + "/old.mdb"); },
             {"ODBC driver", "MDBTools",
              "  Please close Access file \"" + dir + "/old.mdb\" if it opened in other program."}},
            {"Access",
             [dir](LogonWindowFixture &f) { f.set("edtAccessFile", dir + "/new.mdb"); },
             {"Creating a new Access database file needs the Microsoft Access database engine",
              "Please close Access file \"" + dir + "/new.mdb\""}},
            {"Access",
             [dir](LogonWindowFixture &f) { f.set("edtAccessFile", dir + "/none/new.mdb"); },
             {"Directory \"" + dir + "/none\" not exists."}},
        };
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        for (const Case &c : cases) {
            f.choose(c.type);
            // Taken before each attempt, so the comparison shows that a failed connect saves
            // nothing.
            const QStringList before = f.saved();
            c.fill(f);
            prompts->Expect(TPromptKind::Error);
            f.window->btConnect->click();
            QVERIFY(prompts->Unexpected.isEmpty());
            for (const QString &part : c.parts)
                QVERIFY2(prompts->Last().text.contains(part), qPrintable(c.type + (": " + prompts->Last().text)));
            QVERIFY(!f.connection()->Connected());
            QCOMPARE(f.saved(), before);
            QVERIFY(f.window->isVisible());
        }
        QVERIFY(!QFile::exists(dir + "/new.mdb"));
    }

    // A DBF folder logon saves the folder and the chosen format, and both come back after
    // reopening.
    void dbfFolderLogonIsSaved()
    {
        ScriptedPrompts prompts;
        const QString dir = testenv::makeTempDir("dbf");
        LogonWindowFixture f;
        f.choose("DBF");
        // A new DBF form starts on "Auto".
        QCOMPARE(f.control<QComboBox>("cbbDBFFormat")->currentText(), QStringLiteral("Auto"));
        f.set("edtDbfPath", dir);
        f.set("cbbDBFFormat", "FoxPro2");
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY(f.connection()->Connected());
        // The key of the logon just saved is whatever the option reports as the last server.
        const QString key = f.option()->GetLastServer();
        QVERIFY(f.saved().contains(key));
        f.connection()->Disconnect();
        f.open();
        f.choose("DBF");
        QCOMPARE(f.control<QLineEdit>("edtDbfPath")->text(), dir);
        QCOMPARE(f.control<QComboBox>("cbbDBFFormat")->currentText(), QStringLiteral("FoxPro2"));
    }

    // A password with characters the cipher cannot store still connects and accepts the window,
    // but a warning says the logon was not remembered. Nothing is saved, even with Save Password
    // checked.
    void passwordTheCipherRefusesConnectsButIsNotSaved()
    {
        ScriptedPrompts prompts;
        const QString dir = testenv::makeTempDir("dbfpw");
        LogonWindowFixture f;
        f.choose("DBF");
        const QStringList before = f.saved();
        f.set("edtDbfPath", dir);
        f.set("edtPassword", QString::fromUtf8("pr\u00e9\u20ac"));
        f.check("chkSavePassword", true);
        prompts->Expect(TPromptKind::Warning);
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY2(prompts->Last().text.startsWith(
                     "Connected, but the logon could not be remembered: The password can not be saved"),
                 qPrintable(prompts->Last().text));
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QVERIFY(f.connection()->Connected());
        QCOMPARE(f.status(), QStringLiteral("Connected."));
        QCOMPARE(f.window->result(), int(QDialog::Accepted));
        QCOMPARE(f.saved(), before);
    }

    // The alias list is read from tnsnames.ora in the folder that `TNS_ADMIN` names, and the
    // protocol choice swaps alias and server controls.
    void oracleAliasesAndProtocols()
    {
        const QString admin = testenv::makeTempDir("tns");
        // Overwrites tnsnames.ora in the temporary folder, so the list can be changed halfway
        // through the test.
        const auto writeAliases = [admin](const QByteArray &text) {
            QFile file(admin + "/tnsnames.ora");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        writeAliases("XE = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521)))\n"
                     "ORCL = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521)))\n");
        qputenv("TNS_ADMIN", admin.toLocal8Bit());
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        f.choose("Oracle");
        auto *form = dynamic_cast<TOracleLogonForm *>(f.form());
        // The aliases appear in file order.
        QCOMPARE(comboItems(form->cbbAliases), (QStringList{"XE", "ORCL"}));
        // Protocol index 0 shows the alias combo and hides the database and server edits.
        QVERIFY(form->cbbAliases->isVisibleTo(form) && !form->edtDatabase->isVisibleTo(form));
        QVERIFY(!form->edtServer->isVisibleTo(form) && !form->lbl3->isVisibleTo(form));

        // Protocol index 1 shows server and database and hides the alias combo. Saving then stores
        // "TCP/IP Connect" and the database edit's text.
        form->rgProtocol->SetItemIndex(1);
        QVERIFY(form->edtServer->isVisibleTo(form) && form->lbl5->isVisibleTo(form));
        QVERIFY(form->edtDatabase->isVisibleTo(form) && !form->cbbAliases->isVisibleTo(form));
        form->edtDatabase->setText("SID1");
        form->SaveToOption();
        auto *option = dynamic_cast<TOracleDBLogonOption *>(f.option());
        QCOMPARE(option->Protocol, QStringLiteral("TCP/IP Connect"));
        QCOMPARE(option->Database, QStringLiteral("SID1"));

        // Back to OCI: the alias list is read again; a typed alias is kept as typed.
        writeAliases("XE = (DESCRIPTION = ())\nORCL = (DESCRIPTION = ())\nTEST = (DESCRIPTION = ())\n");
        form->rgProtocol->SetItemIndex(0);
        QCOMPARE(comboItems(form->cbbAliases), (QStringList{"XE", "ORCL", "TEST"}));
        // An alias that is not in the list is saved exactly as typed.
        form->cbbAliases->setEditText("remote_db");
        form->cbbConnectAs->setCurrentText("SYSDBA");
        form->SaveToOption();
        QCOMPARE(option->Database, QStringLiteral("remote_db"));
        QCOMPARE(option->Mode, QStringLiteral("SYSDBA"));
        // A lower-case mode loads as "SYSOPER", so the connect-as choice ignores case.
        option->Mode = "sysoper";
        option->Database = "ORCL";
        form->LoadFromOption();
        QCOMPARE(form->cbbConnectAs->currentText(), QStringLiteral("SYSOPER"));
        QCOMPARE(form->cbbAliases->currentText(), QStringLiteral("ORCL"));
        // Clears the variable, so later tests do not read this folder.
        qunsetenv("TNS_ADMIN");
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // DB2's second protocol hides host and port with their labels, and the driver link opens the
    // CLI driver dialog.
    void db2StandardHidesTheHostAndTheLinkOpensTheDriverDialog()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        f.choose("DB2");
        auto *form = dynamic_cast<TDB2LogonForm *>(f.form());
        QVERIFY(form->edtHostname->isVisibleTo(form) && form->lblPort->isVisibleTo(form));
        form->rgProtocol->SetItemIndex(1);
        QVERIFY(!form->edtHostname->isVisibleTo(form) && !form->lblHostname->isVisibleTo(form));
        QVERIFY(!form->edtPort->isVisibleTo(form) && !form->lblPort->isVisibleTo(form));
        QString shown;
        // Runs inside the modal loop of the dialog that the link opens; it records the title and
        // cancels. If no modal dialog is active, `shown` stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&] {
            if (auto *dialog = qobject_cast<TConfigCliDlg *>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle();
                dialog->btnCancel->click();
            }
        });
        // Emits the signal directly instead of clicking the link text.
        emit form->JvLinkLabel1->linkActivated("#");
        QCOMPARE(shown, QStringLiteral("Configure DB2 CLI Driver"));
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    void sqlServerAuthenticationEnablesTheLogin()
    {
        LogonWindowFixture f;
        f.choose("SQL Server");
        auto *form = dynamic_cast<TMsSqlLogonForm *>(f.form());
        // Windows Authentication is the default, and it disables user, password and Save Password.
        QCOMPARE(form->cbbAuthentication->currentText(), QStringLiteral("Windows Authentication"));
        QVERIFY(!form->edUsername->isEnabled() && !form->edPassword->isEnabled()
                && !form->chkSavePassword->isEnabled());
        form->cbbAuthentication->setCurrentIndex(1);
        QVERIFY(form->edUsername->isEnabled() && form->edPassword->isEnabled() && form->chkSavePassword->isEnabled());
        form->cbbAuthentication->setCurrentIndex(0);
        // A saved logon without an authentication text: none chosen, login enabled.
        auto *option = dynamic_cast<TMsSqlDBLogonOption *>(f.option());
        // A saved logon with no authentication text selects nothing (index -1) and leaves the
        // login enabled. A port that is not a number loads as 1433.
        option->Authentication.clear();
        option->Port = "x";
        form->LoadFromOption();
        QCOMPARE(form->cbbAuthentication->currentIndex(), -1);
        QVERIFY(form->edUsername->isEnabled());
        QCOMPARE(form->edtPort->text(), QStringLiteral("1433"));
    }

    void dbfFormatTextsOfSavedLogons()
    {
        LogonWindowFixture f;
        f.choose("DBF");
        auto *form = dynamic_cast<TDBFLogonForm *>(f.form());
        auto *option = dynamic_cast<TDBFDBLogonOption *>(f.option());
        // The stored text "dfFoxPro2" is shown as "FoxPro2" in the combo.
        option->DBFFormat = "dfFoxPro2";
        form->LoadFromOption();
        QCOMPARE(form->cbbDBFFormat->currentText(), QStringLiteral("FoxPro2"));
        // An unknown stored format selects nothing, and saving with nothing selected stores just
        // "df".
        option->DBFFormat = "dfNoSuchFormat";
        form->LoadFromOption();
        QCOMPARE(form->cbbDBFFormat->currentIndex(), -1);
        form->SaveToOption();
        QCOMPARE(option->DBFFormat, QStringLiteral("df"));
    }

    // Return in a field of the embedded form runs the window's Connect, and Escape rejects the
    // window, with the form still inside it.
    void returnAndEscapeInTheEmbeddedFormActOnTheWindow()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        f.choose("SQLite");
        QApplication::setActiveWindow(f.window.get());
        auto *edit = f.control<QLineEdit>("edtSqliteFile");
        edit->clear(); // an earlier test saved a logon, which the form shows
        edit->setFocus();
        prompts->Expect(TPromptKind::Information);
        // The empty file name is refused with the usual information message, which shows that
        // Return reached Connect.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(prompts->Calls.size(), 1);
        QCOMPARE(prompts->Last().text, QStringLiteral("Please input Sqlite file name."));
        // Escape closes the window as Rejected, and the form is still its child.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.window->result(), int(QDialog::Rejected));
        QVERIFY(f.form()->isVisibleTo(f.window.get()));
    }

    void everyInputHasANameForScreenReaders()
    {
        LogonWindowFixture f;
        // Looks for a name in this order: the accessible name, then the text of a button, then a
        // direct sibling label whose buddy is the widget. An empty string means no name was found.
        const auto nameOf = [](QWidget *w) {
            if (!w->accessibleName().isEmpty())
                return w->accessibleName();
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                return button->text();
            // A label beside the input, as screen readers look for it.
            for (QLabel *label : w->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                if (label->buddy() == w)
                    return label->text();
            return QString();
        };
        // Goes through every type, and for each one checks all line edits, combos, spin boxes and
        // buttons in the window.
        for (const QString &type : TSwitchableDBLogonForm::DBTypeNames()) {
            f.choose(type);
            for (QWidget *w : f.window->findChildren<QWidget *>()) {
                // Line edits inside a combo or spin box are skipped, because their owner carries
                // the name.
                const bool input = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                    || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractButton *>(w);
                // The line edit inside a combo or spin box is named through its owner.
                if (!input || qobject_cast<QComboBox *>(w->parentWidget())
                    || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                    continue;
                QVERIFY2(!nameOf(w).trimmed().isEmpty(), qPrintable(type + ": " + w->objectName()));
            }
        }
    }

    void helpPageBesideTheProgramOpensInTheBrowser()
    {
        // The help page is written into help/logon beside the test executable, where the window
        // looks for it.
        const QString folder = QCoreApplication::applicationDirPath() + "/help/logon";
        QDir().mkpath(folder);
        const QString page = folder + "/sqlite_logon.html";
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body>SQLite logon</body></html>");
        file.close();
        UrlCatcher catcher;
        // File URLs go to the catcher instead of the desktop, so no browser starts and the URL is
        // recorded.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        ScriptedPrompts prompts;
        {
            LogonWindowFixture f;
            f.choose("SQLite");
            f.window->btnHelp->click();
        }
        QDesktopServices::unsetUrlHandler("file");
        QFile::remove(page);
        // `rmpath` removes only folders that are empty.
        QDir().rmpath(folder);
        // Exactly one URL: the local page for the SQLite topic.
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // The application's `Logon` shows the logon window. Connecting there sets the application's
    // connection, and cancelling returns false with Access as the current type.
    void applicationLogonOpensTheWindow()
    {
        const QString file = makeSqliteFile("app.db");
        InstallLogonWindow();
        TQuorvane::Instance();
        ScriptedPrompts prompts;
        // Queues `act` for the next pass of the event loop. By then `Logon` has opened the window
        // modally, so `act` drives it; if no such window is active, nothing happens.
        const auto answer = [this](std::function<void(TSwitchableDBLogonForm *)> act) {
            QTimer::singleShot(0, this, [act] {
                if (auto *window = qobject_cast<TSwitchableDBLogonForm *>(QApplication::activeModalWidget()))
                    act(window);
            });
        };
        answer([file](TSwitchableDBLogonForm *window) {
            window->cbbDBType->setCurrentText("SQLite");
            window->CurrentLogonForm()->findChild<QLineEdit *>("edtSqliteFile")->setText(file);
            window->btConnect->click();
        });
        // The application instance whose `Logon` is tested; the checks read its connection through
        // `DBObjectFactory`.
        TVarnell *app = TVarnell::VarnellInstance();
        QVERIFY(app->Logon());
        QCOMPARE(app->DBObjectFactory->GetConnection()->Database(), file);
        QVERIFY(app->DBObjectFactory->GetConnection()->Connected());

        // Opening the window makes Access current; Cancel then answers for it.
        answer([](TSwitchableDBLogonForm *window) { window->btCancel->click(); });
        QVERIFY(!app->Logon());
        QCOMPARE(app->DBObjectFactory->GetDBType(), QStringLiteral("Access"));
        // After the delete the global is null again, which the next check requires.
        delete AppInstance;
        QVERIFY(!AppInstance);
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    // A form without the standard controls fails with a message naming the missing control and the
    // form. `QFAIL` runs when a call does not throw.
    void missingControlsAreNamed()
    {
        BrokenLogonForm form;
        try {
            // Switch mode needs `lblConnect`, the first control it cannot find on this form.
            form.SetFormUseMode(fumSwitchLogon);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Can not find 'lblConnect' in 'BrokenLogonForm'"));
        }
        try {
            // `InitForm` loads the recent list, which needs `cbbRecentDatabases`.
            form.InitForm();
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Can not find 'cbbRecentDatabases' in 'BrokenLogonForm'"));
        }
    }
};

QV_UI_TEST_MAIN(LogonWindowTest)
#include "logonwindow_test.moc"
