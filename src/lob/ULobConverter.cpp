#include "lob/ULobConverter.h"

#include "lob/UTaskSession.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "shell/UApp.h"
#include "shell/UFileUtil.h"
#include "shell/ULog.h"
#include "shell/USystemUtil.h"

#include <QDir>

namespace {

TUniConnection *RequiredConnection(TUniConnection *connection)
{
    if (!connection)
        throw Exception(QStringLiteral("No database connection"));
    return connection;
}

}

TLobConverter::TLobConverter(TUniConnection *connection)
    : m_query(std::make_unique<TUniQuery>(RequiredConnection(connection)))
{
}

TLobConverter::~TLobConverter()
{
    Stop();
}

TUniConnection *TLobConverter::Connection() const
{
    return m_query->Connection();
}

QString TLobConverter::OutOfMemoryRow(int serial, const QString &message)
{
    return QStringLiteral("Serial: %1 does not fit in the memory the program can take (%2)").arg(serial).arg(message);
}

void TLobConverter::FetchNextRow()
{
    SetRecordIndex(m_recordIndex + 1);
    m_rowReadError.clear();
    try {
        m_query->Next();
    } catch (const EValueOutOfMemory &e) {
        // The rows before it are whole; the rest of the select is lost with this one.
        throw EFatalDatabaseError(OutOfMemoryRow(GetRecordNo(), e.message()));
    } catch (const Exception &e) {
        if (IsRunFatal(e))
            throw;
        // The database ended the query with an error: no later row can be
        // read, and the query as a whole failed.
        m_queryFailed = true;
        if (m_query->Eof())
            throw EFatalDatabaseError(QStringLiteral("The query failed after its last row: ") + e.message());
        throw EFatalDatabaseError(QStringLiteral("Serial: %1 can not be read: %2").arg(GetRecordNo()).arg(e.message()));
    } catch (const std::exception &e) {
        // Out of memory while the row's values were copied: the result itself
        // stands past the row, so only this row fails.
        m_rowReadError = MessageOf(e);
    }
}

void TLobConverter::SaveRecentSession()
{
    if (!m_session || !TApp::IsGUIMode())
        return;
    TLogger *log = TLog::GlobalLogger();
    log->LogDebug(QStringLiteral("Session Desc: ") + m_session->GetDisplayName());
    const QString fileName = QDir(GetAppDataSubFolder(QStringLiteral("Quorvane")))
                                 .filePath(QStringLiteral("recent.") + m_session->DefaultExt());
    m_session->WriteToIniFile(fileName);
    log->LogDebug(LoadTextFromFile(fileName));
}
