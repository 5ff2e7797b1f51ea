#include "lob/ULobImportSessionExecutor.h"

#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "lob/ULobObjectFactory.h"
#include "platform/Exceptions.h"
#include "lob/UVarnell.h"

TLobImportSessionExecutor::TLobImportSessionExecutor()
    : m_importer(TVarnell::VarnellInstance()->LobObjectFactory->CreateImporter())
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
