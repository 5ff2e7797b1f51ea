/*
 * Provides the run step the executors share: it binds the outputer to the converter's status and
 * log file, prepares the outputer, runs the converter, and records why a run failed.
 */
#include "lob/USessionExecutor.h"

#include "lob/UConvertOutputer.h"
#include "lob/UIterativeConverter.h"
#include "platform/Exceptions.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"

bool TSessionExecutor::RunConverter(TIterativeConverter &converter, const QString &executorName,
                                    const QString &reportText)
{
    // Only a TConvertOutputer can take the converter's status, so any other outputer is refused.
    auto *outputer = dynamic_cast<TConvertOutputer *>(m_outputer);
    if (!outputer)
        throw EConvertError(
            QStringLiteral("Invalid class typecast: the outputer of %1 is not a TConvertOutputer").arg(executorName));
    outputer->SetConvertStatus(&converter.Status());
    converter.SetLogFile(outputer->FileName());
    outputer->Prepare();
    bool ok = false;
    // Cleared before the run, so a message from an earlier run never survives a normal one.
    m_failureMessage.clear();
    try {
        // False: a failure no later item could escape stopped the run, and
        // the converter has already said so through the outputer.
        ok = converter.Execute();
        if (!ok)
            m_failureMessage = converter.Status().Message;
    } catch (const std::exception &e) {
        // The program's own exceptions give their message; any other exception gives what(), read
        // as local 8-bit text.
        const auto *own = dynamic_cast<const Exception *>(&e);
        const QString message = own ? own->message() : QString::fromLocal8Bit(e.what());
        m_failureMessage = message;
        outputer->Output(message);
        TLog::GlobalLogger()->LogError(QStringLiteral("In %1.Execute, ").arg(executorName) + message);
    }
    // Runs after both a normal and a raised run, because the exception is caught above.
    TExceptionStat::ReportIfErrors(reportText);
    return ok;
}
