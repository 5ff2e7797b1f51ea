#include "shell/UFileLogAppender.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {
// Held across open, write and close so two threads never interleave lines.
// A QBasicMutex needs no construction or destruction: it lives as long as the process.
QBasicMutex LogFileLock;
}

QString LocaleTimeSeparator(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format.at(i) != QLatin1Char('h') && format.at(i) != QLatin1Char('H'))
        ++i;
    while (i < format.size() && (format.at(i) == QLatin1Char('h') || format.at(i) == QLatin1Char('H')))
        ++i;
    qsizetype j = i;
    while (j < format.size() && !format.at(j).isLetter() && format.at(j) != QLatin1Char('\''))
        ++j;
    const QString sep = format.mid(i, j - i).trimmed();
    return sep.isEmpty() ? QStringLiteral(":") : sep;
}

QString FormatLogTimeStamp(const QDateTime &time, const QLocale &locale)
{
    const QString sep = LocaleTimeSeparator(locale);
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%04d-%02d-%02d ", d.year(), d.month(), d.day()) + QString::asprintf("%02d", t.hour())
        + sep + QString::asprintf("%02d", t.minute()) + sep + QString::asprintf("%02d", t.second()) + sep
        + QString::asprintf("%03d", t.msec());
}

void AppendLogLine(const QString &fileName, const QString &text)
{
    AppendLogLine(fileName, text, QLocale::system());
}

void AppendLogLine(const QString &fileName, const QString &text, const QLocale &locale)
{
    if (fileName.isEmpty())
        return;
    QMutexLocker lock(&LogFileLock);
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(
            QStringLiteral("Cannot open log file \"%1\": %2").arg(QDir::toNativeSeparators(fileName), f.errorString()));
    const QByteArray line = (QLatin1Char('[') + FormatLogTimeStamp(QDateTime::currentDateTime(), locale)
                             + QStringLiteral("] ") + text + QStringLiteral("\r\n"))
                                .toLocal8Bit();
    if (f.write(line) != line.size() || !f.flush())
        throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName), f.errorString()));
    f.close();
}

TFileLogAppender *TFileLogAppender::CreateForFile(const QString &fileName)
{
    auto *appender = new TFileLogAppender();
    appender->FileName = fileName;
    return appender;
}

void TFileLogAppender::Append(const QString &messageLine)
{
    if (!FileName.isEmpty())
        AppendLogLine(FileName, messageLine, Locale);
}
