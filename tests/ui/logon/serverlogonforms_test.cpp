// The server logon forms against the live servers: PostgreSQL, MariaDB
// (directly and through the SSH tunnel) and ODBC data sources, filled and
// connected as a user does; saved logons with their enciphered passwords;
// wrong passwords; the database drop-downs and MariaDB's default database.
#include "support/LiveServers.h"
#include "support/LogonWindowFixture.h"
#include "support/TestEnv.h"
#include "support/UiTestMain.h"
#include "ui/logon/UDBLogonForm.h"
#include "ui/logon/UMysqlLogonForm.h"
#include "ui/logon/UODBCLogonForm.h"
#include "ui/logon/USSHHostKeyQuestion.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

namespace {
// Fills the PostgreSQL page with the test server's host, port and user, but takes the password and
// the database from the caller, so a test can pass a wrong password or another database. Ticking
// chkSavePassword makes a successful logon store the password, which the saved-logon checks rely
// on.
void fillPostgres(LogonWindowFixture &f, const QString &password, const QString &database)
{
    const testenv::Server pg = testenv::postgres();
    f.choose("PostgreSQL");
    f.set("edServer", pg.host);
    f.set("edtPort", QString::number(pg.port));
    f.set("edUsername", pg.user);
    f.set("edPassword", password);
    f.set("cbbDatabase", database);
    f.check("chkSavePassword", true);
}

// Unticks chkUseSSH first, so this is a direct connection unless a test ticks it again afterwards.
// The port edit on this page is "edPort", whereas the PostgreSQL page names it "edtPort".
void fillMariaDb(LogonWindowFixture &f, const QString &password, const QString &database)
{
    const testenv::Server my = testenv::mariadb();
    f.choose("MySQL");
    f.check("chkUseSSH", false);
    f.set("edServer", my.host);
    f.set("edPort", QString::number(my.port));
    f.set("edUsername", my.user);
    f.set("edPassword", password);
    f.set("cbbDatabase", database);
    f.check("chkSavePassword", true);
}

// Asks the server itself with MariaDB's database() instead of taking the connection's own
// Database() value. It returns an empty string when the query yields no row.
QString currentDatabase(TUniConnection *connection)
{
    QSqlQuery q(connection->SqlDatabase());
    q.exec("select database()");
    return q.next() ? q.value(0).toString() : QString();
}

// The schemas the test user sees, in the server's order.
QStringList schemaNames()
{
    // Lists the schemas through a separate QMYSQL connection, so the list does not depend on the
    // form's connection. If that connection cannot open, the result is an empty list, and
    // DefaultDatabase of an empty list gives an empty string.
    testenv::ScopedDatabase check("QMYSQL", testenv::mariadb());
    QStringList names;
    if (!check.db.open())
        return names;
    QSqlQuery q(check.db);
    q.exec("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA");
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Copies the item texts in display order, so tests can compare whole lists or look up positions
// with indexOf.
QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
}

// Each slot drives LogonWindowFixture against the live servers. A test announces every prompt it
// expects with Expect or ExpectQuestion before the click that raises it, then requires
// ScriptedPrompts' Unexpected list to be empty. Last() and Calls give the recorded titles and
// texts.
class ServerLogonFormsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot: a wait cursor left over from the previous test fails here, before
    // the next test can hide it.
    void init() { QVERIFY(!QApplication::overrideCursor()); }

    void postgresLogonIsSavedEncipheredAndPreselected()
    {
        // No prompt is announced, so any message box during this logon ends up in Unexpected.
        ScriptedPrompts prompts;
        const testenv::Server pg = testenv::postgres();
        LogonWindowFixture f;
        f.choose("PostgreSQL");
        // A first start offers the defaults.
        QCOMPARE(f.control<QLineEdit>("edtPort")->text(), QStringLiteral("5432"));
        fillPostgres(f, pg.password, pg.database);
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY(f.connection()->Connected());
        QCOMPARE(f.window->result(), int(QDialog::Accepted));
        // A saved logon is keyed as user@host:port:database. For example, user "u", host "db",
        // port 5432 and database "d" give "u@db:5432:d".
        const QString key = QStringLiteral("%1@%2:%3:%4").arg(pg.user, pg.host).arg(pg.port).arg(pg.database);
        QCOMPARE(f.option()->GetLastServer(), key);
        QVERIFY(f.saved().contains(key));
        // The stored password must be present, differ from the plain text and decipher back to it.
        const QString stored = f.storedPassword(key);
        QVERIFY(!stored.isEmpty());
        QVERIFY(stored != pg.password);
        QCOMPARE(DecryptPassword(stored), pg.password);

        // Disconnect and reopen. The second half checks that the saved logon is preselected and
        // that its fields, including the deciphered password, are restored.
        f.connection()->Disconnect();
        f.open();
        f.choose("PostgreSQL");
        QCOMPARE(f.control<QComboBox>("cbbRecentDatabases")->currentText(), key);
        QCOMPARE(f.control<QLineEdit>("edServer")->text(), pg.host);
        QCOMPARE(f.control<QLineEdit>("edtPort")->text(), QString::number(pg.port));
        QCOMPARE(f.control<QLineEdit>("edPassword")->text(), pg.password);
        QCOMPARE(f.control<QComboBox>("cbbDatabase")->currentText(), pg.database);
        // Connect as shown.
        f.window->btConnect->click();
        QVERIFY(f.connection()->Connected());
        QVERIFY(prompts->Unexpected.isEmpty());
    }

    void connectWhileConnectedUsesTheEditedSettings()
    {
        ScriptedPrompts prompts;
        const testenv::Server pg = testenv::postgres();
        LogonWindowFixture f;
        fillPostgres(f, pg.password, pg.database);
        f.window->btConnect->click();
        QVERIFY(f.connection()->Connected());
        // "Log On" again while connected: the edited database is the one used.
        f.open();
        f.choose("PostgreSQL");
        // Opening the window again does not drop the live connection.
        QVERIFY(f.connection()->Connected());
        // Only the database changes here; host, user and password stay as filled.
        f.set("cbbDatabase", "postgres");
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY(f.connection()->Connected());
        QSqlQuery q(f.connection()->SqlDatabase());
        // PostgreSQL's current_database() confirms that the new connection really went to the
        // edited database.
        QVERIFY(q.exec("select current_database()") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("postgres"));
        // The key now ends in the edited database, so it is saved as a separate logon next to the
        // first one.
        const QString key = QStringLiteral("%1@%2:%3:postgres").arg(pg.user, pg.host).arg(pg.port);
        QCOMPARE(f.option()->GetLastServer(), key);
        QVERIFY(f.saved().contains(key));
    }

    void wrongPasswordSavesNothingAndLeavesTheConnectionClosed()
    {
        ScriptedPrompts prompts;
        const testenv::Server pg = testenv::postgres();
        LogonWindowFixture f;
        f.choose("PostgreSQL");
        // These are taken before filling, so the comparisons at the end prove that the failed
        // logon wrote nothing.
        const QStringList before = f.saved();
        const QString last = f.option()->GetLastServer();
        fillPostgres(f, "wrong-password", "postgres");
        // The failure is shown as an error prompt; announcing it here keeps it out of Unexpected.
        prompts->Expect(TPromptKind::Error);
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(prompts->Last().title, QStringLiteral("Cannot Connect."));
        // The prompt carries PostgreSQL's own authentication message, which names the user.
        QVERIFY2(prompts->Last().text.contains("password authentication failed for user \"" + pg.user + "\""),
                 qPrintable(prompts->Last().text));
        QCOMPARE(f.status(), QStringLiteral("Cannot Connect."));
        QCOMPARE(f.statusColour(), kRed);
        QVERIFY(!f.connection()->Connected());
        // The window stays open so the user can correct the password and retry.
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.saved(), before);
        QCOMPARE(f.option()->GetLastServer(), last);
        QVERIFY(!QApplication::overrideCursor());
    }

    void postgresDatabaseListDropsDownOnce()
    {
        ScriptedPrompts prompts;
        const testenv::Server pg = testenv::postgres();
        LogonWindowFixture f;
        // The database name is typed in upper case to test the case-insensitive match against the
        // listed names.
        fillPostgres(f, pg.password, pg.database.toUpper());
        auto *combo = f.control<QComboBox>("cbbDatabase");
        // Dropping the list down queries the server for its databases; the popup is closed again
        // at once.
        combo->showPopup();
        combo->hidePopup();
        QVERIFY(prompts->Unexpected.isEmpty());
        const QStringList items = comboItems(combo);
        QVERIFY(items.contains("postgres"));
        QVERIFY(items.contains(pg.database));
        // A typed name that is in the list (any case) stays chosen.
        QCOMPARE(combo->currentText(), pg.database);
        // Listing the databases must not open the form's connection.
        QVERIFY(!f.connection()->Connected());
        QVERIFY(f.form()->DatabasesListed());

        // The same text again: no new query (the server is unreachable now).
        f.set("edtPort", "1");
        combo->showPopup();
        combo->hidePopup();
        QVERIFY(prompts->Unexpected.isEmpty());
        // An edited text queries again; the failure is shown and the list stays.
        combo->setEditText("other");
        prompts->Expect(TPromptKind::Error);
        combo->showPopup();
        combo->hidePopup();
        QVERIFY(prompts->Unexpected.isEmpty());
        QCOMPARE(prompts->Last().title, QStringLiteral("Quorvane"));
        QVERIFY(prompts->Last().text.startsWith("Can not connect to PostgreSQL"));
        QCOMPARE(comboItems(combo), items);
        QVERIFY(!f.connection()->Connected());
    }

    void mariaDbWithoutDatabaseTakesTheFirstOfTheUsers()
    {
        // The cases show that information_schema, mysql, performance_schema and sys are passed
        // over in favour of the first other name. When only those are present, the shown case
        // yields "mysql". An empty list gives an empty string.
        QCOMPARE(TMysqlLogonForm::DefaultDatabase({"information_schema", "mysql", "performance_schema", "shop"}),
                 QStringLiteral("shop"));
        QCOMPARE(TMysqlLogonForm::DefaultDatabase({"information_schema", "sys", "mysql", "shop"}),
                 QStringLiteral("shop"));
        QCOMPARE(TMysqlLogonForm::DefaultDatabase({"mysql", "information_schema", "performance_schema"}),
                 QStringLiteral("mysql"));
        QCOMPARE(TMysqlLogonForm::DefaultDatabase({}), QString());

        ScriptedPrompts prompts;
        const testenv::Server my = testenv::mariadb();
        LogonWindowFixture f;
        // Other tests may add databases meanwhile: the choice is the one of
        // the list as it was just before or just after the logon.
        const QString before = TMysqlLogonForm::DefaultDatabase(schemaNames());
        // An empty database lets the form pick one itself.
        fillMariaDb(f, my.password, "");
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY(f.connection()->Connected());
        const QString after = TMysqlLogonForm::DefaultDatabase(schemaNames());
        const QString expected = f.connection()->Database();
        QVERIFY2(expected == before || expected == after, qPrintable(expected));
        // The choice is never a system schema and never empty.
        QVERIFY(!QStringList({"information_schema", "performance_schema", "mysql", "sys", ""}).contains(expected));
        // The server confirms the connection really uses the chosen database.
        QCOMPARE(currentDatabase(f.connection()), expected);
        QCOMPARE(f.control<QComboBox>("cbbDatabase")->currentText(), expected);
        // The saved logon carries the database chosen.
        const QString key = QStringLiteral("%1@%2:%3:%4").arg(my.user, my.host).arg(my.port).arg(expected);
        QCOMPARE(f.option()->GetLastServer(), key);
        // The saved logon also stores the chosen database under its "Database" value.
        QCOMPARE(ReadRegString(f.option()->GetServerKey(key), "Database"), expected);
        QCOMPARE(DecryptPassword(f.storedPassword(key)), my.password);
    }

    void mariaDbDropDownListsSchemasAndTakesTheDefault()
    {
        ScriptedPrompts prompts;
        const testenv::Server my = testenv::mariadb();
        LogonWindowFixture f;
        // "typed_name" is not a schema, so the drop-down must replace it with the default.
        fillMariaDb(f, my.password, "typed_name");
        auto *combo = f.control<QComboBox>("cbbDatabase");
        combo->showPopup();
        combo->hidePopup();
        QVERIFY(prompts->Unexpected.isEmpty());
        const QStringList items = comboItems(combo);
        QVERIFY(items.contains("information_schema"));
        QVERIFY(items.contains(my.database));
        // The text after listing equals DefaultDatabase applied to the listed items.
        QCOMPARE(combo->currentText(), TMysqlLogonForm::DefaultDatabase(items));
        QVERIFY(!f.connection()->Connected());
        // Listing needs neither the connection nor the SSH tunnel.
        QVERIFY(!f.tunnel()->IsConnected());
    }

    void mariaDbThroughTheSshTunnel()
    {
        // Installs the interactive host-key question, so the tunnel's unknown key is put to the
        // user as a prompt.
        InstallSSHHostKeyQuestion();
        ScriptedPrompts prompts;
        const testenv::Server my = testenv::mariadb();
        const testenv::Server ssh = testenv::ssh();
        LogonWindowFixture f;
        fillMariaDb(f, my.password, my.database);
        auto *sshPage = f.control<QWidget>("tsSSH");
        QVERIFY(!f.control<QCheckBox>("chkUseSSH")->isChecked());
        // Off from the start: the tunnel's fields wait for the tick.
        for (const char *name : {"edSSHHost", "seSSHPort", "edSSHUserName", "edSSHPassword"})
            QVERIFY2(!f.control<QWidget>(name)->isEnabledTo(sshPage), name);
        f.check("chkUseSSH", true);
        QVERIFY(f.control<QLineEdit>("edSSHHost")->isEnabledTo(sshPage));
        f.set("edSSHHost", ssh.host);
        f.set("seSSHPort", QString::number(ssh.port));
        f.set("edSSHUserName", ssh.user);
        f.set("edSSHPassword", ssh.password);
        f.check("chkSSHSavePassword", true);

        // A wrong database password: the tunnel is closed again.
        f.set("edPassword", "wrong");
        // The host-key question comes first and is answered OK; then the database refuses the
        // wrong password.
        prompts->ExpectQuestion(QMessageBox::Ok); // the unknown host key
        prompts->Expect(TPromptKind::Error);
        f.window->btConnect->click();
        QVERIFY2(prompts->Unexpected.isEmpty(), qPrintable(prompts->Unexpected.join("\n")));
        // Calls keeps every prompt in order, so index 0 is the host-key question.
        QCOMPARE(prompts->Calls.at(0).title, QStringLiteral("Confirm"));
        QCOMPARE(prompts->Last().title, QStringLiteral("Cannot Connect."));
        QVERIFY2(prompts->Last().text.contains("Access denied for user"), qPrintable(prompts->Last().text));
        QVERIFY(!f.connection()->Connected());
        // A failed database logon must not leave the tunnel open.
        QVERIFY(!f.tunnel()->IsConnected());

        f.set("edPassword", my.password);
        // No question is expected now: the key accepted on the first try is not asked about again.
        f.window->btConnect->click();
        QVERIFY(prompts->Unexpected.isEmpty());
        QVERIFY(f.connection()->Connected());
        QVERIFY(f.tunnel()->IsConnected());
        QCOMPARE(f.connection()->Server(), QStringLiteral("127.0.0.1"));
        QCOMPARE(f.connection()->Port(), f.tunnel()->LocalPort);
        QCOMPARE(currentDatabase(f.connection()), my.database);
        // A tunnelled logon is keyed with an "SSH " prefix and the SSH host, but with MariaDB's
        // own port and database.
        const QString key = QStringLiteral("SSH %1@%2:%3:%4").arg(my.user, ssh.host).arg(my.port).arg(my.database);
        QCOMPARE(f.option()->GetLastServer(), key);

        // Logs off through the DB logon instead of Disconnect, then reopens to check the tunnelled
        // logon comes back with its SSH fields.
        f.db.GetDBLogon()->Logoff();
        f.open();
        f.choose("MySQL");
        QCOMPARE(f.control<QComboBox>("cbbRecentDatabases")->currentText(), key);
        QVERIFY(f.control<QCheckBox>("chkUseSSH")->isChecked());
        QCOMPARE(f.control<QLineEdit>("edSSHHost")->text(), ssh.host);
        QCOMPARE(f.control<QSpinBox>("seSSHPort")->value(), ssh.port);
        QCOMPARE(f.control<QLineEdit>("edSSHPassword")->text(), ssh.password);
        QCOMPARE(f.control<QLineEdit>("edPort")->text(), QString::number(my.port));
        // Unticking disables the SSH edits.
        f.check("chkUseSSH", false);
        QVERIFY(!f.control<QLineEdit>("edSSHHost")->isEnabledTo(f.control<QWidget>("tsSSH")));
    }

    void odbcListsTheDataSourcesAndLogsOn()
    {
        ScriptedPrompts prompts;
        LogonWindowFixture f;
        f.choose("ODBC");
        // The list is filled when the ODBC page is chosen, without connecting.
        const QStringList items = comboItems(f.control<QComboBox>("cbbDSN"));
        // The machine's data sources first, then the user's (see main).
        QVERIFY2(items.indexOf(testenv::odbcPostgresDsn()) >= 0, qPrintable(items.join(",")));
        QVERIFY(items.indexOf(testenv::odbcMariaDbDsn()) >= 0);
        // The user data source written by main must come after the machine's SQLite data source.
        QVERIFY(items.indexOf("qv_ui_user_dsn") > items.indexOf(testenv::odbcSqliteDsn()));

        // Logs on through the user data source and a machine data source in turn. Each pass
        // disconnects and reopens, so the next pass starts from the restored form.
        for (const QString &dsn : {QStringLiteral("qv_ui_user_dsn"), testenv::odbcMariaDbDsn()}) {
            f.set("cbbDSN", dsn);
            f.set("edtUsername", "quorvane");
            f.set("edtPassword", "quorvane");
            f.window->btConnect->click();
            QVERIFY(prompts->Unexpected.isEmpty());
            QVERIFY2(f.connection()->Connected(), qPrintable(dsn));
            // The last-server key written on success is also among the saved logons.
            QVERIFY(f.saved().contains(f.option()->GetLastServer()));
            f.connection()->Disconnect();
            f.open();
            f.choose("ODBC");
            // Reopening preselects the data source just used.
            QCOMPARE(f.control<QComboBox>("cbbDSN")->currentText(), dsn);
        }
    }
};

int main(int argc, char **argv)
{
    // A user data source besides the machine's ones of the test servers.
    QTemporaryDir odbc;
    // odbc.ini lives in the temporary directory, which is removed only when main returns, after
    // every test has run.
    QFile ini(odbc.filePath("odbc.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 2;
    const testenv::Server pg = testenv::postgres();
    ini.write(QStringLiteral("[qv_ui_user_dsn]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n")
                  .arg(pg.host)
                  .arg(pg.port)
                  .arg(pg.database)
                  .toUtf8());
    ini.close();
    // ODBCINI points the unixODBC driver manager at this file as the user's data-source list. It
    // must be set before RunUiTest starts the tests.
    qputenv("ODBCINI", ini.fileName().toLocal8Bit());
    return RunUiTest<ServerLogonFormsTest>(argc, argv);
}

#include "serverlogonforms_test.moc"
