// Folders the user running the import may not read: the import folder itself
// ends the run with a line naming it and exit code 1; a sub-folder that cannot
// be listed is named in the log and the run ends with exit code 2, never
// "<n> records" with exit code 0 while its files were left out. Runs the
// program as an unprivileged user (root reads every folder).
#include "blackbox/Backends.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace blackbox;
using namespace cmdline;

namespace {

constexpr uid_t kNobody = 65534;

// Whether the unprivileged user can reach path: every folder above it must
// let others (or that user as owner) pass.
bool nobodyCanEnter(const QString &path)
{
    for (QFileInfo info(QFileInfo(path).absoluteFilePath()); !info.isRoot(); info = QFileInfo(info.absolutePath())) {
        struct stat st {};
        if (::stat(info.absoluteFilePath().toLocal8Bit().constData(), &st) != 0)
            return false;
        const mode_t pass = st.st_uid == kNobody ? S_IXUSR : (st.st_gid == kNobody ? S_IXGRP : S_IXOTH);
        if (S_ISDIR(st.st_mode) && !(st.st_mode & pass))
            return false;
    }
    return true;
}

// A temporary folder the unprivileged user can reach: the checkout and the
// temporary folder may lie below a folder only root can enter.
QString reachableTempBase()
{
    for (const QString &base :
         {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")})
        if (QFileInfo(base).isDir() && nobodyCanEnter(base))
            return base;
    return QString();
}

// The program and the libraries it loads from the build tree, copied to
// folder, so it runs wherever the checkout lies. Returns the copied program.
QString copyProgramTo(const QString &folder)
{
    const QString binary = QFileInfo(QStringLiteral(QV_BINARY)).absoluteFilePath();
    const QString buildDir = QFileInfo(binary).absolutePath() + u'/';
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {binary});
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0) {
        ADD_FAILURE() << "ldd " << binary.toStdString() << " failed: " << ldd.readAllStandardError().constData();
        return QString();
    }
    // "<name the program asks for> => <file found> (0x...)"
    static const QRegularExpression resolved(QStringLiteral(R"(^\s*(\S+)\s+=>\s+(\S+)\s+\(0x)"));
    QList<QPair<QString, QString>> copies{{binary, QFileInfo(binary).fileName()}};
    for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = resolved.match(line);
        if (m.hasMatch() && QFileInfo(m.captured(2)).absoluteFilePath().startsWith(buildDir))
            copies.append({m.captured(2), m.captured(1)});
    }
    for (const auto &[from, name] : copies) {
        const QString to = folder + u'/' + name;
        if (!QFile::copy(from, to)) {
            ADD_FAILURE() << "cannot copy " << from.toStdString() << " to " << to.toStdString();
            return QString();
        }
        ::chmod(to.toLocal8Bit().constData(), 0755);
    }
    return folder + u'/' + QFileInfo(binary).fileName();
}

RunResult runAsNobody(const QString &program, const QStringList &args, const QString &home)
{
    RunOptions o;
    o.program = program;
    o.workDir = home; // the test's own folder may be closed to that user
    o.environment.insert("HOME", home);
    // Before the build folder the binary names, which that user may not enter.
    o.environment.insert("LD_LIBRARY_PATH", QFileInfo(program).absolutePath());
    if (::geteuid() == 0)
        o.launcher = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    o.timeoutMs = 120000;
    return runQuorvane(args, o);
}

}

TEST(UnreadableFolders, AreReportedNotSkipped)
{
    const QString base = reachableTempBase();
    ASSERT_FALSE(base.isEmpty()) << "no temporary folder that user " << kNobody << " can enter";
    QTemporaryDir tmp(base + QStringLiteral("/qv-unreadable-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    ::chmod(dir.toLocal8Bit().constData(), 0777);
    const QString bin = dir + "/bin";
    QDir().mkpath(bin);
    ::chmod(bin.toLocal8Bit().constData(), 0755);
    const QString program = copyProgramTo(bin);
    ASSERT_FALSE(program.isEmpty());
    const QString db = dir + "/data.db", files = dir + "/files", home = dir + "/home";
    QDir().mkpath(home);
    ::chmod(home.toLocal8Bit().constData(), 0777);
    writeFile(db, {});
    ASSERT_EQ(runSql({"source_db_type=SQLite", "sqlite_database=" + db}, dir,
                     "create table t (name varchar(20), content blob);", dir + "/c.log")
                  .exitCode,
              0);
    ::chmod(db.toLocal8Bit().constData(), 0666);
    writeFile(files + "/a.bin", "a");
    writeFile(files + "/locked/b.bin", "b");
    writeFile(files + "/open/c.bin", "c");
    const QString task = dir + "/imp.ilt";
    writeIni(task,
             {"[SourceDB]", "DBType=SQLite", "Database=" + db, "[Import]", "Table=t", "LobField=content",
              "LoadFolder=" + files, "NameField=name", "IncludeSubFolder=1"});

    struct Case {
        const char *what;
        QString locked;
        int exitCode;
    } cases[] = {
        {"unreadable sub-folder", files + "/locked", 2},
        {"unreadable import folder", files, 1},
    };
    for (const Case &c : cases) {
        ::chmod(c.locked.toLocal8Bit().constData(), 0);
        const QString log = dir + "/" + testenv::uniqueName("run") + ".log";
        const RunResult r = runAsNobody(program, {"task=" + task, "logfile=" + log}, home);
        ::chmod(c.locked.toLocal8Bit().constData(), 0755);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << lines.join('\n').toStdString() << r.err.constData();
        EXPECT_TRUE(lines.join('\n').contains(c.locked)) << c.what << "\n" << lines.join('\n').toStdString();
        ASSERT_EQ(
            runSql({"source_db_type=SQLite", "sqlite_database=" + db}, dir, "delete from t;", dir + "/d.log").exitCode,
            0);
    }
}
