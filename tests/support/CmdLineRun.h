#pragma once
// Runs the built program as a user would and reads back what it left: the
// exit code, the log file's lines without their time stamps, files on disk.
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace cmdline {

using testenv::fileTree;
using testenv::randomBytes;
using testenv::readFile;
using testenv::writeFile;
using testenv::writeIni;

struct RunResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

struct RunOptions {
    QString workDir;
    int timeoutMs = 300000;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A program and its arguments that start the binary (e.g. to run it as another user).
    QStringList launcher;
    // The binary; the one built here when empty.
    QString program;
};

inline RunResult runQuorvane(const QStringList &args, const RunOptions &options)
{
    QProcess p;
    const QString program = options.program.isEmpty() ? QStringLiteral(QV_BINARY) : options.program;
    if (options.launcher.isEmpty()) {
        p.setProgram(program);
        p.setArguments(args);
    } else {
        p.setProgram(options.launcher.first());
        p.setArguments(options.launcher.mid(1) + QStringList{program} + args);
    }
    p.setProcessEnvironment(options.environment);
    if (!options.workDir.isEmpty())
        p.setWorkingDirectory(options.workDir);
    p.start();
    RunResult r;
    if (!p.waitForFinished(options.timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.crashed = true;
    }
    r.crashed = r.crashed || p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline RunResult runQuorvane(const QStringList &args, const QString &workDir = QString(), int timeoutMs = 300000)
{
    RunOptions options;
    options.workDir = workDir;
    options.timeoutMs = timeoutMs;
    return runQuorvane(args, options);
}

// The log file's lines (CR LF separated) with the "[yyyy-mm-dd hh:mm:ss:zzz] "
// prefix removed where there is one; lines without it stay as they are.
inline QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLocal8Bit(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    static const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}.\d{2}.\d{2}.\d{3}\] )"));
    for (QString &l : lines)
        l.remove(stamp);
    return lines;
}

// "<n> records    Elapsed: hh:mm:ss" with the optional error part.
inline bool isSummary(const QString &line, int processed, int errors = 0)
{
    QString re = QStringLiteral(R"(^%1 records    Elapsed: \d{2,}:\d{2}:\d{2})").arg(processed);
    re += errors > 0 ? QStringLiteral(R"(\.  %1 rows can not convert\.$)").arg(errors) : QStringLiteral("$");
    return QRegularExpression(re).match(line).hasMatch();
}

// Runs an SQL script file (sql=) with the given logon, logging to log.
inline RunResult runSqlFile(const QStringList &logon, const QString &file, const QString &log)
{
    QStringList args = logon;
    args << "sql=" + file << "logfile=" + log;
    return runQuorvane(args);
}

// Runs an SQL text through the program: written as UTF-8 to a new file in dir.
inline RunResult runSql(const QStringList &logon, const QString &dir, const QString &text, const QString &log)
{
    const QString file = dir + "/" + testenv::uniqueName("s") + ".sql";
    writeFile(file, text.toUtf8());
    return runSqlFile(logon, file, log);
}

// Runs a task file (task=) with the given logon, logging to log.
inline RunResult runTask(const QStringList &logon, const QString &task, const QString &log,
                         const RunOptions &options = {})
{
    QStringList args = logon;
    args << "task=" + task << "logfile=" + log;
    return runQuorvane(args, options);
}

// Writes a task file "<dir>/<prefix>_<unique>.<ext>": the head lines (e.g. a
// [SourceDB] section), then "[section]" with the keys, where overrides replace
// defaults and keys stand in name order. Returns its path.
inline QString writeTask(const QString &dir, const QString &prefix, const QString &ext, QStringList head,
                         const QString &section, QMap<QString, QString> keys,
                         const QMap<QString, QString> &overrides = {})
{
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        keys[it.key()] = it.value();
    head << "[" + section + "]";
    for (auto it = keys.begin(); it != keys.end(); ++it)
        head << it.key() + "=" + it.value();
    const QString path = dir + "/" + testenv::uniqueName(prefix) + "." + ext;
    writeIni(path, head);
    return path;
}

}
