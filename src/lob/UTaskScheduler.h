#pragma once
// The scheduled tasks of the user: the lines of the user's crontab, read
// with "crontab -l" and written back whole with "crontab -". Lines this
// layer did not add (comments, settings, other jobs) stay as they are.
#include <QList>
#include <QString>
#include <QStringList>

struct TScheduledTask {
    QString Schedule; // "m h dom mon dow" or an @keyword
    QString Command;
    QString Line; // the whole crontab line
};

class TTaskScheduler {
public:
    // The crontab program ("crontab" unless set; tests point it at a stand-in).
    static QString CrontabCommand();
    static void SetCrontabCommand(const QString &program);
    // How long one crontab call may run (30 s unless set; 0 or less restores it).
    static int Timeout();
    static void SetTimeout(int ms);

    // Every line of the crontab; none when the user has no crontab yet.
    static QStringList ReadLines();
    // The job lines (not comments, blanks or variable settings).
    static QList<TScheduledTask> Tasks();
    // Adds the line that runs the program (a path, quoted for the shell and
    // cron) on the schedule; raises when the schedule is not one cron reads.
    static TScheduledTask Add(const QString &schedule, const QString &program);
    // Removes the first line equal to it; raises when it is not there.
    static void Remove(const QString &line);

    // Five fields of digits, names, "*", ",", "-", "/", or one of the
    // @keywords; empty when fine, else what is wrong.
    static QString CheckSchedule(const QString &schedule);
    // A path as one shell word in a crontab line: single quotes, and % (a
    // line break to cron) escaped.
    static QString QuoteCommand(const QString &program);

private:
    static void WriteLines(const QStringList &lines);
};
