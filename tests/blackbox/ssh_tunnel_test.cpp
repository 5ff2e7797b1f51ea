// Task files whose [SourceDB] logon goes through the SSH tunnel (the loopback
// sshd forwarding to PostgreSQL and MariaDB): values from empty to a few
// megabytes come back byte for byte, a run of many small rows does not wait
// on the network for each one, logons the tunnel refuses say why, and an SSH
// connection lost in the middle of a run stops it saying so, with only what
// is really kept reported.
#include "blackbox/Backends.h"
#include "support/TcpRelay.h"

#include <QDir>
#include <QRegularExpression>

using namespace blackbox;
using namespace cmdline;

namespace {

// The server's key stored under the ports the program will dial.
void trustServerKey(int sshPort, int otherPort = 0)
{
    const QList<QByteArray> key =
        readFile(QDir(testenv::serversDir()).filePath(QStringLiteral("ssh_host_ed25519_key.pub"))).trimmed().split(' ');
    ASSERT_GE(key.size(), 2);
    const QString store = testenv::homeDir() + "/.local/share/Quorvane/ssh_known_hosts";
    QDir().mkpath(QFileInfo(store).path());
    QByteArray lines;
    for (const int port : {sshPort, otherPort})
        if (port > 0)
            lines += QStringLiteral("[%1]:%2 %3 %4\n")
                         .arg(testenv::ssh().host)
                         .arg(port)
                         .arg(QString::fromLatin1(key[0]), QString::fromLatin1(key[1]))
                         .toLatin1();
    writeFile(store, lines);
}

struct TunnelTarget {
    const char *label;
    const char *dbType;
    testenv::Server db;
    const char *blobType;
    QStringList directLogon; // for setting up and dropping the table
};

// A [SourceDB] section that reaches target's database through the sshd at sshPort.
QStringList sourceDb(const TunnelTarget &t, int sshPort)
{
    const auto ssh = testenv::ssh();
    return {"[SourceDB]",
            QStringLiteral("DBType=") + t.dbType,
            "Server=" + t.db.host,
            "Port=" + QString::number(t.db.port),
            "Username=" + t.db.user,
            "PasswordEncrypted=0",
            "Password=" + t.db.password,
            "Database=" + t.db.database,
            "UseSSH=1",
            "SSHHost=" + ssh.host,
            "SSHPort=" + QString::number(sshPort),
            "SSHUserName=" + ssh.user,
            "SSHPasswordEncrypted=0",
            "SSHPassword=" + ssh.password};
}

struct TaskRun {
    RunResult result;
    QStringList lines;
};

TaskRun runTunnelTask(const QString &dir, const QStringList &lines)
{
    // The file's extension names the task's kind.
    const QString task = dir + "/" + testenv::uniqueName("ssh") + (lines.contains("[Import]") ? ".ilt" : ".elt");
    writeIni(task, lines);
    const QString log = dir + "/" + testenv::uniqueName("log") + ".log";
    RunOptions o;
    o.timeoutMs = 180000;
    TaskRun r;
    r.result = runQuorvane({"task=" + task, "logfile=" + log}, o);
    r.lines = logLines(log);
    return r;
}

std::vector<TunnelTarget> targets(const LimitedMariaDbUser &my)
{
    testenv::Server maria = testenv::mariadb();
    maria.user = my.name;
    maria.password = my.password;
    return {{"PostgreSQL", "PostgreSQL", testenv::postgres(), "bytea", pgLogon()},
            {"MariaDB", "Mysql", maria, "longblob", my.logon()}};
}

} // namespace

TEST(SshTunnelTask, ValuesComeBackByteForByteThroughTheTunnel)
{
    const LimitedMariaDbUser my;
    trustServerKey(testenv::ssh().port);
    for (const TunnelTarget &t : targets(my)) {
        SCOPED_TRACE(t.label);
        const QString dir = testenv::makeTempDir("sshrt");
        const QString files = dir + "/files", small = dir + "/small", out = dir + "/out";
        QMap<QString, QByteArray> want = {
            {"empty.bin", QByteArray()},
            {"one.bin", QByteArray("\0", 1)},
            {"w64k-1.bin", testenv::randomBytes(65535, 1)},
            {"w64k.bin", testenv::randomBytes(65536, 2)},
            {"w64k+1.bin", testenv::randomBytes(65537, 3)},
            {"big.bin", testenv::randomBytes(5 * 1024 * 1024 + 3, 4)},
        };
        for (auto it = want.begin(); it != want.end(); ++it)
            writeFile(files + "/" + it.key(), it.value());
        // One statement after another, each a short exchange with the server.
        const int smallRows = 250;
        for (int i = 0; i < smallRows; ++i)
            writeFile(small + QStringLiteral("/s%1.bin").arg(i, 3, 10, QLatin1Char('0')),
                      testenv::randomBytes(10000, quint32(100 + i)));
        QDir().mkpath(out);
        const QString table = testenv::uniqueName("qvssh");
        ASSERT_EQ(runSql(t.directLogon, dir,
                         QStringLiteral("create table %1 (name varchar(40), content %2)").arg(table, t.blobType),
                         dir + "/create.log")
                      .exitCode,
                  0);

        const QStringList head = sourceDb(t, testenv::ssh().port);
        const QStringList import = {"[Import]",       "Table=" + table, "LobField=content",
                                    "NameField=name", "ImportType=0",   "IncludeNameExt=0"};
        TaskRun r = runTunnelTask(dir, head + import + QStringList{"LoadFolder=" + files});
        EXPECT_EQ(r.result.exitCode, 0) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(!r.lines.isEmpty() && isSummary(r.lines.last(), int(want.size())))
            << r.lines.join('\n').toStdString();

        r = runTunnelTask(dir,
                          head
                              + QStringList{"[Export]", "Table=" + table, "LobField=content", "NameField=name",
                                            "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
        EXPECT_EQ(r.result.exitCode, 0) << r.lines.join('\n').toStdString();
        const QMap<QString, QByteArray> got = fileTree(out);
        EXPECT_EQ(got.keys(), want.keys());
        for (auto it = want.begin(); it != want.end(); ++it)
            EXPECT_TRUE(got.value(it.key()) == it.value())
                << it.key().toStdString() << ": " << got.value(it.key()).size() << " of " << it.value().size();

        // Many short exchanges in a row (bench/ssh_tunnel_bench.sh times them).
        r = runTunnelTask(dir, head + import + QStringList{"LoadFolder=" + small});
        EXPECT_EQ(r.result.exitCode, 0) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(!r.lines.isEmpty() && isSummary(r.lines.last(), smallRows)) << r.lines.join('\n').toStdString();

        runSql(t.directLogon, dir, "drop table " + table, dir + "/drop.log");
    }
}

TEST(SshTunnelTask, RefusedLogonsNameWhatFailedAndLeaveTheKeyStoreAlone)
{
    const auto ssh = testenv::ssh();
    const auto pg = testenv::postgres();
    const QString dir = testenv::makeTempDir("sshno");
    const QString out = dir + "/out";
    QDir().mkpath(out);
    const QString sqlite = dir + "/data.db";
    writeFile(sqlite, {});
    const QString store = testenv::homeDir() + "/.local/share/Quorvane/ssh_known_hosts";
    trustServerKey(ssh.port);
    const QByteArray trusted = readFile(store);
    const QByteArray otherKey = QStringLiteral("[%1]:%2 ssh-ed25519 "
                                               "AAAAC3NzaC1lZDI1NTE5AAAAIGy0xQpWqHvx9yq5C0m0bqS0m0S5d8UjWw7F8Gq8oQ3p\n")
                                    .arg(ssh.host)
                                    .arg(ssh.port)
                                    .toLatin1();
    const TunnelTarget target{"PostgreSQL", "PostgreSQL", pg, "bytea", pgLogon()};
    const QStringList tunnelled = sourceDb(target, ssh.port);
    auto replaced = [&](const QString &key, const QString &value) {
        QStringList lines = tunnelled;
        for (QString &l : lines)
            if (l.startsWith(key + "="))
                l = key + "=" + value;
        return lines;
    };
    QStringList sqliteLogon = tunnelled;
    sqliteLogon.replaceInStrings(QRegularExpression("^DBType=.*"), "DBType=SQLite");
    sqliteLogon.replaceInStrings(QRegularExpression("^Database=.*"), "Database=" + sqlite);
    sqliteLogon.replaceInStrings(QRegularExpression("^(Server|Port)=.*"), "");

    const struct {
        const char *what;
        QByteArray knownHosts; // the store before the run
        QStringList logon;
        QStringList mustContain;
    } cases[] = {
        {"unknown host key",
         {},
         tunnelled,
         {"The host key of SSH server " + ssh.host + ":" + QString::number(ssh.port) + " is not known",
          "Nobody can confirm it on the command line"}},
        {"changed host key",
         otherKey,
         tunnelled,
         {"does not match the key stored for it in " + store, "the connection was refused"}},
        {"wrong SSH password",
         trusted,
         replaced("SSHPassword", "not-the-password"),
         {"SSH authentication of user \"" + ssh.user + "\"", "refused the user name or password"}},
        {"SQLite has no port to forward to",
         trusted,
         sqliteLogon,
         {"At SSH connect: A Sqlite logon has no database port for the SSH tunnel to forward to"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(store);
        if (!c.knownHosts.isEmpty())
            writeFile(store, c.knownHosts);
        const TaskRun r = runTunnelTask(dir,
                                        c.logon
                                            + QStringList{"[Export]", "Table=t", "LobField=content", "NameField=name",
                                                          "ExtType=1", "Ext=bin", "UnloadFolder=" + out});
        ASSERT_FALSE(r.result.crashed);
        const QString text = r.lines.join('\n');
        EXPECT_EQ(r.result.exitCode, 1) << text.toStdString();
        EXPECT_TRUE(text.contains("Exception on logon.")) << text.toStdString();
        for (const QString &s : c.mustContain)
            EXPECT_TRUE(text.contains(s)) << "no \"" << s.toStdString() << "\" in\n" << text.toStdString();
        // A key nobody confirmed is never stored, and a stored one never replaced.
        EXPECT_EQ(QFile::exists(store), !c.knownHosts.isEmpty());
        EXPECT_EQ(readFile(store), c.knownHosts);
        EXPECT_TRUE(fileTree(out).isEmpty());
    }
}

TEST(SshTunnelTask, ALostSshConnectionStopsTheRunSayingSoAndReportsWhatIsKept)
{
    const LimitedMariaDbUser my;
    const auto ssh = testenv::ssh();
    const int files = 30;
    const int size = 1024 * 1024;
    for (const TunnelTarget &t : targets(my)) {
        SCOPED_TRACE(t.label);
        const QString dir = testenv::makeTempDir("sshcut");
        const QString in = dir + "/in", out = dir + "/out";
        QMap<QString, QByteArray> want;
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
            want[name] = testenv::randomBytes(size, quint32(7000 + i));
            writeFile(in + "/" + name + ".bin", want[name]);
        }
        QDir().mkpath(out);
        const QString table = testenv::uniqueName("qvsshcut");
        ASSERT_EQ(runSql(t.directLogon, dir,
                         QStringLiteral("create table %1 (name varchar(40), content %2)").arg(table, t.blobType),
                         dir + "/create.log")
                      .exitCode,
                  0);
        const QStringList import = {"[Import]",         "Table=" + table, "LobField=content", "NameField=name",
                                    "IncludeNameExt=0", "ImportType=0",   "LoadFolder=" + in};
        const QStringList exportKeys = {"[Export]",  "Table=" + table, "LobField=content",   "NameField=name",
                                        "ExtType=1", "Ext=bin",        "UnloadFolder=" + out};
        const QString lost = "SSH tunnel: The SSH connection to " + ssh.host + " was closed.";
        auto storedRows = [&] {
            QMap<QString, QByteArray> rows;
            const QString conn = testenv::uniqueName("sshcutcheck");
            {
                QSqlDatabase db = testenv::checkDatabase(testenv::backend(t.label), conn);
                EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec("select name, content from " + table)) << q.lastError().text().toStdString();
                while (q.next())
                    rows[q.value(0).toString()] = q.value(1).toByteArray();
            }
            QSqlDatabase::removeDatabase(conn);
            return rows;
        };
        // "<n> <what> are stored/written" from the stop line.
        auto reported = [](const QStringList &lines, const QString &what) {
            const QRegularExpression re(QStringLiteral("The run stopped: .*\\. (\\d+) %1 are ").arg(what));
            for (const QString &l : lines)
                if (const auto m = re.match(l); m.hasMatch())
                    return m.captured(1).toInt();
            return -1;
        };

        // The import loses its SSH connection some 12 MB in.
        {
            testenv::TcpRelay relay(ssh.port, testenv::TcpRelay::Up, 12LL * 1024 * 1024);
            trustServerKey(ssh.port, relay.port());
            const TaskRun r = runTunnelTask(dir, sourceDb(t, relay.port()) + import);
            const QString text = r.lines.join('\n');
            EXPECT_TRUE(relay.cut());
            EXPECT_EQ(r.result.exitCode, 1) << text.toStdString();
            EXPECT_TRUE(text.contains(lost)) << text.toStdString();
            const QMap<QString, QByteArray> rows = storedRows();
            EXPECT_EQ(reported(r.lines, "records"), rows.size()) << text.toStdString();
            EXPECT_LT(rows.size(), files);
            for (auto it = rows.begin(); it != rows.end(); ++it)
                EXPECT_TRUE(it.value() == want.value(it.key())) << it.key().toStdString();
        }

        // Every row in place, then the export loses its connection.
        ASSERT_EQ(runSql(t.directLogon, dir, "delete from " + table, dir + "/delete.log").exitCode, 0);
        TaskRun r = runTunnelTask(dir, sourceDb(t, ssh.port) + import);
        ASSERT_EQ(r.result.exitCode, 0) << r.lines.join('\n').toStdString();
        {
            testenv::TcpRelay relay(ssh.port, testenv::TcpRelay::Down, 12LL * 1024 * 1024);
            trustServerKey(ssh.port, relay.port());
            r = runTunnelTask(dir, sourceDb(t, relay.port()) + exportKeys);
            const QString text = r.lines.join('\n');
            EXPECT_TRUE(relay.cut());
            EXPECT_EQ(r.result.exitCode, 1) << text.toStdString();
            EXPECT_TRUE(text.contains(lost)) << text.toStdString();
            QMap<QString, QByteArray> written = fileTree(out);
            EXPECT_EQ(reported(r.lines, "files"), written.size()) << text.toStdString();
            EXPECT_LT(written.size(), files);
            for (auto it = written.begin(); it != written.end(); ++it)
                EXPECT_TRUE(it.value() == want.value(QFileInfo(it.key()).completeBaseName())) << it.key().toStdString();
        }
        runSql(t.directLogon, dir, "drop table " + table, dir + "/drop.log");
    }
}
