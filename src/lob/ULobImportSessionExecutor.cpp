/*
 * Runs an import task through its importer. Execute refuses a session that is not an import task,
 * binds the task to the importer, then hands the run to RunConverter. Stop and Status pass
 * straight to the importer.
 */
#include "lob/ULobImportSessionExecutor.h"

#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "platform/Exceptions.h"

TLobImportSessionExecutor::TLobImportSessionExecutor(std::unique_ptr<TLobImporter> importer)
    : m_importer(std::move(importer))
{
}

TLobImportSessionExecutor::~TLobImportSessionExecutor() = default;

bool TLobImportSessionExecutor::Execute()
{
    auto *task = dynamic_cast<TLobImportSession *>(Session());
    if (!task)
        throw EConvertError(QStringLiteral("Invalid class typecast: the task is not an import task"));
    m_importer->SetImportSession(task);
    return RunConverter(*m_importer, QStringLiteral("TLobImportSessionExecutor"),
                        QStringLiteral("Lob Import Has Exception."));
}

void TLobImportSessionExecutor::Stop()
{
    m_importer->Stop();
}

const TConvertStatus *TLobImportSessionExecutor::Status() const
{
    return &m_importer->Status();
}
