#include "lob/USessionExecutor.h"

#include "lob/UConvertOutputer.h"
#include "lob/UIterativeConverter.h"
#include "platform/Exceptions.h"
#include "shell/UExceptionStat.h"
#include "shell/ULog.h"

bool TSessionExecutor::RunConverter(TIterativeConverter &converter, const QString &executorName,
                                    const QString &reportText)
{
    auto *outputer = dynamic_cast<TConvertOutputer *>(m_outputer);
    if (!outputer)
        throw EConvertError(QStringLiteral("Invalid class typecast: the outputer of %1 is not a TConvertOutputer")
                                .arg(executorName));
    outputer->SetConvertStatus(&converter.Status());
    outputer->Prepare();
    bool ok = false;
    try {
        converter.Execute();
        ok = true;
    } catch (const Exception &e) {
        outputer->Output(e.message());
        TLog::GlobalLogger()->LogError(QStringLiteral("In %1.Execute, ").arg(executorName) + e.message());
    }
    TExceptionStat::ReportIfErrors(reportText);
    return ok;
}
