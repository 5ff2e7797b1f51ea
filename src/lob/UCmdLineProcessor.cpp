#include "lob/UCmdLineProcessor.h"

#include "platform/Exceptions.h"
#include "platform/UStrings.h"
#include "platform/dac/DacNotices.h"
#include "shell/UFileLogAppender.h"
#include "shell/ULog.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace {

// Writes each message line to standard error.
class TStdErrLogAppender : public TLogAppender {
public:
    void Append(const QString &messageLine) override
    {
        // A failed item's text holds CR LF (log-file lines): one LF here.
        QString text = messageLine;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
};

// Standard error takes the run's errors only (the log file, when there is
// one, everything): Qt's own messages are routed too. Its warnings
// ("QSqlQuery::exec: database not open" after a lost connection) only echo a
// failure the run reports itself: they go to the in-memory global log.
// Critical and fatal ones are errors of the run.
TLogger *g_qtMessageLogger = nullptr;
bool g_noticesToLogFile = false;
QtMessageHandler g_previousQtHandler = nullptr;

void RouteQtMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!g_qtMessageLogger || (app && QThread::currentThread() != app->thread()))
        return; // the loggers belong to the main thread
    try {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            g_qtMessageLogger->LogError(text);
        else
            TLog::GlobalLogger()->LogAt(type == QtWarningMsg ? 2 : 0, text);
    } catch (...) {
        // A message about a message that cannot be written has nowhere to go.
    }
}

// The servers' notices are lines of the run's log, not of standard error:
// without a log file they are kept in the in-memory global log.
void RouteNotice(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!g_qtMessageLogger || (app && QThread::currentThread() != app->thread()))
        return;
    try {
        if (g_noticesToLogFile)
            g_qtMessageLogger->LogInfo(text);
        else
            TLog::GlobalLogger()->LogInfo(text);
    } catch (...) {
        // Called from the client library: the failed write shows at the run's next line.
    }
}

}

TCmdLineProcessor::TCmdLineProcessor() = default;

// The appender takes itself off the "cmdline" logger when it is freed.
TCmdLineProcessor::~TCmdLineProcessor()
{
    if (m_routesQtMessages) {
        qInstallMessageHandler(g_previousQtHandler);
        dac::SetNoticeSink(nullptr);
        g_qtMessageLogger = nullptr;
    }
}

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
    try {
        OpenLogFile(m_logFile);
    } catch (const Exception &e) {
        ReportLogFailure(e.message(), QString());
        return false;
    }
    m_logAppender.reset(TFileLogAppender::CreateForFile(m_logFile));
    m_logAppender->UseInfoLevel();
    m_logger = TLog::GetLogger(QStringLiteral("cmdline"));
    m_logger->AddAppender(m_logAppender.get());
    if (m_logFile.isEmpty()) {
        m_errorAppender = std::make_unique<TStdErrLogAppender>();
        m_errorAppender->UseErrorLevel();
        m_logger->AddAppender(m_errorAppender.get());
    }
    g_noticesToLogFile = !m_logFile.isEmpty();
    if (!m_routesQtMessages) {
        g_qtMessageLogger = m_logger;
        g_previousQtHandler = qInstallMessageHandler(RouteQtMessage);
        dac::SetNoticeSink(RouteNotice);
        m_routesQtMessages = true;
    }
    return true;
}

QString TCmdLineProcessor::ParamValue(const QString &name) const
{
    return StringsValue(m_params, name);
}
