/*
 * Keeps the user's crontab as a list of lines: it is read by running the crontab program with "-l"
 * and replaced whole by writing the joined lines to "crontab -". Add and Remove each read the
 * list, change it in memory and write all of it back, so lines they do not touch pass through
 * unchanged. The program name and the time limit live in function-local statics that every call
 * shares. Each call may take 10 s to start and the limit to finish; a call still running at the
 * limit is killed and raised as an Exception.
 */
#include "lob/UTaskScheduler.h"

#include "platform/Exceptions.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
// Starts empty on first use; empty means the plain "crontab" program.
QString &commandOverride()
{
    static QString program;
    return program;
}

// Milliseconds; SetTimeout keeps it positive.
int &finishTimeout()
{
    static int ms = 30000;
    return ms;
}

// A call still running at the limit is stopped and reported: its output may be
// only part of the table, and a table written back from it would lose jobs.
void waitForEnd(QProcess &process, const QString &call, const QString &outcome)
{
    // Not running any more: the caller reads the exit status and code.
    if (process.waitForFinished(finishTimeout()) || process.state() == QProcess::NotRunning)
        return;
    process.kill();
    // Gives the killed process up to 5 s to end before the exception leaves.
    process.waitForFinished(5000);
    throw Exception(QStringLiteral("\"%1\" did not finish within %2 seconds; %3")
                        .arg(call)
                        .arg(finishTimeout() / 1000.0)
                        .arg(outcome));
}

QString failureText(QProcess &process)
{
    // The crontab program's own reason comes first; QProcess's error text is used only when
    // standard error is empty.
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (text.isEmpty())
        text = process.errorString();
    return text;
}

bool isJobLine(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return false;
    // NAME=value settings
    static const QRegularExpression setting(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\s*="));
    return !setting.match(t).hasMatch();
}
}

QString TTaskScheduler::CrontabCommand()
{
    return commandOverride().isEmpty() ? QStringLiteral("crontab") : commandOverride();
}

void TTaskScheduler::SetCrontabCommand(const QString &program)
{
    commandOverride() = program;
}

int TTaskScheduler::Timeout()
{
    return finishTimeout();
}

void TTaskScheduler::SetTimeout(int ms)
{
    // For example, 0 or -5 both give 30000.
    finishTimeout() = ms > 0 ? ms : 30000;
}

QStringList TTaskScheduler::ReadLines()
{
    QProcess process;
    process.start(CrontabCommand(), {QStringLiteral("-l")});
    if (!process.waitForStarted(10000))
        throw Exception(QStringLiteral("Can not run \"%1 -l\": %2").arg(CrontabCommand(), process.errorString()));
    waitForEnd(process, CrontabCommand() + QStringLiteral(" -l"), QStringLiteral("the crontab was not changed"));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit)
        throw Exception(QStringLiteral("\"%1 -l\" failed: %2").arg(CrontabCommand(), failureText(process)));
    // A failing exit whose standard error says "no crontab for" means the user has none yet, so
    // the result is an empty list; any other failing exit raises.
    if (process.exitCode() != 0) {
        const QString err = failureText(process);
        if (err.contains(QStringLiteral("no crontab for"), Qt::CaseInsensitive))
            return {};
        throw Exception(QStringLiteral("\"%1 -l\" failed: %2").arg(CrontabCommand(), err));
    }
    // The output ends with a line break, which leaves an empty last element that is dropped:
    // "a\nb\n" gives ["a","b"], and empty output gives no lines.
    QStringList lines = out.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void TTaskScheduler::WriteLines(const QStringList &lines)
{
    QProcess process;
    process.start(CrontabCommand(), {QStringLiteral("-")});
    if (!process.waitForStarted(10000))
        throw Exception(QStringLiteral("Can not run \"%1 -\": %2").arg(CrontabCommand(), process.errorString()));
    // Each line ends with a line break, so the last one is complete; an empty list writes nothing,
    // which leaves an empty crontab.
    QString text = lines.join(QLatin1Char('\n'));
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    process.write(text.toLocal8Bit());
    // Closing the channel ends crontab's input; it only writes the table and exits after that.
    process.closeWriteChannel();
    waitForEnd(process, CrontabCommand() + QStringLiteral(" -"), QStringLiteral("the crontab may not hold the change"));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception(QStringLiteral("\"%1 -\" failed: %2").arg(CrontabCommand(), failureText(process)));
}

QList<TScheduledTask> TTaskScheduler::Tasks()
{
    QList<TScheduledTask> tasks;
    for (const QString &line : ReadLines()) {
        if (!isJobLine(line))
            continue;
        // Either an @keyword or five blank-separated fields, then a command that starts with a
        // non-blank. "0  5 * * 1   /bin/x" gives the schedule "0 5 * * 1" and the command
        // "/bin/x", while Line keeps the original spacing. Lines with fewer fields are skipped.
        static const QRegularExpression job(
            QStringLiteral("^(@\\S+|\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+)\\s+(\\S.*)$"));
        const auto m = job.match(line.trimmed());
        if (m.hasMatch())
            tasks.append({m.captured(1).split(QRegularExpression(QStringLiteral("\\s+"))).join(QLatin1Char(' ')),
                          m.captured(2), line});
    }
    return tasks;
}

QString TTaskScheduler::CheckSchedule(const QString &schedule)
{
    const QString t = schedule.trimmed();
    static const QStringList keywords = {"@reboot", "@yearly", "@annually", "@monthly",
                                         "@weekly", "@daily",  "@midnight", "@hourly"};
    // Compared in lower case, so "@Daily" passes; anything after the keyword makes it unknown.
    if (t.startsWith(QLatin1Char('@')))
        return keywords.contains(t.toLower()) ? QString() : QStringLiteral("Unknown schedule \"%1\"").arg(t);
    const QStringList fields = t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (fields.size() != 5)
        return QStringLiteral("A schedule has five fields (minute hour day month weekday): \"%1\"").arg(t);
    // Only the characters are checked, not the ranges: "99" passes.
    static const QRegularExpression field(QStringLiteral("^[A-Za-z0-9*,/-]+$"));
    for (const QString &f : fields)
        if (!field.match(f).hasMatch())
            return QStringLiteral("Invalid schedule field \"%1\"").arg(f);
    return QString();
}

QString TTaskScheduler::QuoteCommand(const QString &program)
{
    QString quoted = program;
    // For example, it's becomes 'it'\''s', and 50% becomes '50\%'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

TScheduledTask TTaskScheduler::Add(const QString &schedule, const QString &program)
{
    const QString problem = CheckSchedule(schedule);
    if (!problem.isEmpty())
        throw Exception(problem);
    // A line break would split the entry into two crontab lines.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')))
        throw Exception(QStringLiteral("A scheduled program name must be one line: ") + program);
    // Single blanks, so Line matches what Tasks would build from it.
    const QString fields = schedule.trimmed().split(QRegularExpression(QStringLiteral("\\s+"))).join(QLatin1Char(' '));
    TScheduledTask task{fields, QuoteCommand(program), QString()};
    task.Line = task.Schedule + QLatin1Char(' ') + task.Command;
    QStringList lines = ReadLines();
    lines.append(task.Line);
    WriteLines(lines);
    return task;
}

void TTaskScheduler::Remove(const QString &line)
{
    QStringList lines = ReadLines();
    // An exact text match, spacing included, so the Line from Tasks is the text to pass; only the
    // first equal line goes.
    const qsizetype at = lines.indexOf(line);
    if (at < 0)
        throw Exception(QStringLiteral("The scheduled task is no longer in the crontab: ") + line);
    lines.removeAt(at);
    WriteLines(lines);
}
