// Task files whose [SourceDB] logon goes through the SSH tunnel (the loopback
// sshd forwarding to PostgreSQL and MariaDB): values from empty to a few
// megabytes come back byte for byte, and a run of many small rows does not
// wait on the network for each one.
#include "blackbox/Backends.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

using namespace blackbox;
using namespace cmdline;

namespace {

// The server's key stored under the port the program will dial.
void trustServerKey(int sshPort)
{
    const QList<QByteArray> key =
        readFile(QDir(testenv::serversDir()).filePath(QStringLiteral("ssh_host_ed25519_key.pub"))).trimmed().split(' ');
    ASSERT_GE(key.size(), 2);
    const QString store = testenv::homeDir() + "/.local/share/Quorvane/ssh_known_hosts";
    QDir().mkpath(QFileInfo(store).path());
    writeFile(store,
              QStringLiteral("[%1]:%2 %3 %4\n")
                  .arg(testenv::ssh().host)
                  .arg(sshPort)
                  .arg(QString::fromLatin1(key[0]), QString::fromLatin1(key[1]))
                  .toLatin1());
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
    qint64 ms = 0;
};

TaskRun runTunnelTask(const QString &dir, const QStringList &lines)
{
    // The file's extension names the task's kind.
    const QString task = dir + "/" + testenv::uniqueName("ssh") + (lines.contains("[Import]") ? ".ilt" : ".elt");
    writeIni(task, lines);
    const QString log = dir + "/" + testenv::uniqueName("log") + ".log";
    RunOptions o;
    o.timeoutMs = 180000;
    QElapsedTimer timer;
    timer.start();
    TaskRun r;
    r.result = runQuorvane({"task=" + task, "logfile=" + log}, o);
    r.ms = timer.elapsed();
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

TEST(SshTunnelTask, ValuesComeBackByteForByteAndSmallRowsDoNotWait)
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

        // Unhindered, these rows take a fraction of a second; a tunnel that
        // lets each small packet wait for the server's delayed
        // acknowledgement spends some 40 ms on every row.
        r = runTunnelTask(dir, head + import + QStringList{"LoadFolder=" + small});
        EXPECT_EQ(r.result.exitCode, 0) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(!r.lines.isEmpty() && isSummary(r.lines.last(), smallRows)) << r.lines.join('\n').toStdString();
        EXPECT_LT(r.ms, 5000) << smallRows << " small rows through the tunnel took " << r.ms << " ms";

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
