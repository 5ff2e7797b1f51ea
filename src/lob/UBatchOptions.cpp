/*
 * Checks and writes a batch file that runs a saved task: Validate rejects empty or coinciding file
 * names, BatchLine builds the one command line, and WriteBatchFile saves it with the platform's
 * line ends. The line names the running executable unless SetProgramFile set another.
 */
#include "lob/UBatchOptions.h"

#include "platform/Exceptions.h"
#include "platform/UFileIdentity.h"
#include "platform/UWholeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A function-local static, built on first use; an empty value means no override.
QString &programOverride()
{
    static QString file;
    return file;
}
}

QString TBatchOptions::ProgramFile()
{
    if (!programOverride().isEmpty())
        return programOverride();
    // Without a QCoreApplication there is no executable path to give, so the result is empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

void TBatchOptions::SetProgramFile(const QString &file)
{
    programOverride() = file;
}

bool TBatchOptions::Validate()
{
    // The checks run in order and stop at the first failure, whose text is left in ErrorText.
    if (SessionFile.isEmpty())
        ErrorText = QStringLiteral("Please enter sessoin file name.");
    else if (LogFile.isEmpty())
        ErrorText = QStringLiteral("Please enter log file name.");
    else if (BatchFile.isEmpty())
        ErrorText = QStringLiteral("Please enter batch file name.");
    // The script would replace the task, and a run would write its log into
    // the task or the script.
    else if (IsSameFile(BatchFile, SessionFile))
        ErrorText = QStringLiteral("The batch file \"%1\" is the task file itself: choose another name.")
                        .arg(QDir::toNativeSeparators(BatchFile));
    else if (IsSameFile(LogFile, SessionFile))
        ErrorText = QStringLiteral("The log file \"%1\" is the task file itself: choose another name.")
                        .arg(QDir::toNativeSeparators(LogFile));
    else if (IsSameFile(LogFile, BatchFile))
        ErrorText = QStringLiteral("The log file \"%1\" is the batch file itself: choose another name.")
                        .arg(QDir::toNativeSeparators(LogFile));
    else
        return true;
    return false;
}

QString TBatchOptions::QuoteForShell(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // Only these four keep a meaning inside double quotes: a"b$ becomes a\"b\$, while blanks
        // and single quotes pass as they are.
        if (c == u'$' || c == u'`' || c == u'\\' || c == u'"')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString TBatchOptions::BatchLine() const
{
#ifdef Q_OS_WIN
    // On Windows the values get native separators only, with no escaping.
    auto quote = [](const QString &v) { return QDir::toNativeSeparators(v); };
#else
    auto quote = [](const QString &v) { return QuoteForShell(v); };
#endif
    // With program /opt/q and the default name: "/opt/q"  session="/t/a.task" logfile="/t/a.log",
    // with two blanks after the program.
    return QLatin1Char('"') + quote(ProgramFile()) + QStringLiteral("\"  ") + ParamName + QStringLiteral("=\"")
        + quote(SessionFile) + QStringLiteral("\" logfile=\"") + quote(LogFile) + QLatin1Char('"');
}

void TBatchOptions::WriteBatchFile() const
{
    TSaveRules rules = TSaveRules::OwnFile();
#ifdef Q_OS_WIN
    const QByteArray text = BatchLine().toLocal8Bit() + "\r\n";
#else
    // A shell reads a CR as part of the last word: the script has LF ends.
    const QByteArray text = "#!/bin/sh\n" + BatchLine().toLocal8Bit() + "\n";
    // Asks for owner read, write and execute only, so the script can run directly through its
    // first line.
    rules.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
#endif
    TWholeFileWriter::Save(BatchFile, text, rules);
}
