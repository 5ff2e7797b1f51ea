/*
 * Runs an export task through the exporter the executor owns. Execute checks that the session is
 * an export task, binds it to the exporter, and hands the exporter to RunConverter with the name
 * and message used in reports. Stop and Status pass straight to the exporter.
 */
#include "lob/ULobExportSessionExecutor.h"

#include "lob/ULobExportSession.h"
#include "lob/ULobExporter.h"
#include "platform/Exceptions.h"

TLobExportSessionExecutor::TLobExportSessionExecutor(std::unique_ptr<TLobExporter> exporter)
    : m_exporter(std::move(exporter))
{
}

TLobExportSessionExecutor::~TLobExportSessionExecutor() = default;

bool TLobExportSessionExecutor::Execute()
{
    auto *task = dynamic_cast<TLobExportSession *>(Session());
    if (!task)
        throw EConvertError(QStringLiteral("Invalid class typecast: the task is not an export task"));
    m_exporter->SetExportSession(task);
    return RunConverter(*m_exporter, QStringLiteral("TLobExportSessionExecutor"),
                        QStringLiteral("Lob Export Has Exception."));
}

void TLobExportSessionExecutor::Stop()
{
    m_exporter->Stop();
}

const TConvertStatus *TLobExportSessionExecutor::Status() const
{
    return &m_exporter->Status();
}
