#include "lob/UCmdLineProcessor.h"

#include "platform/Exceptions.h"
#include "platform/UStrings.h"
#include "shell/UFileLogAppender.h"
#include "shell/ULog.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Writes each message line to standard error.
class TStdErrLogAppender : public TLogAppender {
public:
    void Append(const QString &messageLine) override
    {
        std::fputs((messageLine + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
};

}

TCmdLineProcessor::TCmdLineProcessor() = default;

// The appender takes itself off the "cmdline" logger when it is freed.
TCmdLineProcessor::~TCmdLineProcessor() = default;

bool TCmdLineProcessor::Execute()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return Execute(args);
}

bool TCmdLineProcessor::Execute(const QStringList &arguments)
{
    if (!(CanRun() && ParseParams(arguments))) {
        SetFailed();
        return false;
    }
    try {
        return Process();
    } catch (const Exception &e) {
        SetFailed();
        try {
            m_logger->LogError(e.message());
        } catch (const Exception &logError) {
            // The log file itself cannot be written: say so where a user sees it.
            ReportLogFailure(logError.message(), e.message());
        }
        return false;
    }
}

void TCmdLineProcessor::ReportLogFailure(const QString &message, const QString &lostLine)
{
    QString text = QStringLiteral("Quorvane: can not write the log file \"%1\": %2\n").arg(m_logFile, message);
    if (!lostLine.isEmpty() && lostLine != message)
        text += lostLine + u'\n';
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

bool TCmdLineProcessor::Process()
{
    return false;
}

bool TCmdLineProcessor::ParseParams(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return false;
    m_params = arguments;
    m_logFile = ParamValue(QStringLiteral("logfile")).trimmed();
    m_logAppender.reset(TFileLogAppender::CreateForFile(m_logFile));
    m_logAppender->UseInfoLevel();
    m_logger = TLog::GetLogger(QStringLiteral("cmdline"));
    m_logger->AddAppender(m_logAppender.get());
    if (m_logFile.isEmpty()) {
        m_errorAppender = std::make_unique<TStdErrLogAppender>();
        m_errorAppender->UseErrorLevel();
        m_logger->AddAppender(m_errorAppender.get());
    }
    return true;
}

QString TCmdLineProcessor::ParamValue(const QString &name) const
{
    return StringsValue(m_params, name);
}
