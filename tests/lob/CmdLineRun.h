#pragma once
// Runs the built program as a user would and reads back what it left: the
// exit code, the log file's lines without their time stamps, files on disk.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace cmdline {

struct RunResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

inline RunResult runQuorvane(const QStringList &args, const QString &workDir = QString(), int timeoutMs = 300000)
{
    QProcess p;
    p.setProgram(QStringLiteral(QV_BINARY));
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start();
    RunResult r;
    if (!p.waitForFinished(timeoutMs)) {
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
    static const QRegularExpression stamp(
        QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}.\d{2}.\d{2}.\d{3}\] )"));
    for (QString &l : lines)
        l.remove(stamp);
    return lines;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// An INI text with CR LF line ends from "[Section]" and "key=value" lines.
inline void writeIni(const QString &path, const QStringList &lines)
{
    writeFile(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLocal8Bit());
}

// "<n> records    Elapsed: hh:mm:ss" with the optional error part.
inline bool isSummary(const QString &line, int processed, int errors = 0)
{
    QString re = QStringLiteral(R"(^%1 records    Elapsed: \d{2,}:\d{2}:\d{2})").arg(processed);
    re += errors > 0 ? QStringLiteral(R"(\.  %1 rows can not convert\.$)").arg(errors) : QStringLiteral("$");
    return QRegularExpression(re).match(line).hasMatch();
}

}
