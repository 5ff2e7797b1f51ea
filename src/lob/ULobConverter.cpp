#include "lob/ULobConverter.h"

#include "lob/UTaskSession.h"
#include "platform/Exceptions.h"
#include "db/UDBObjectFactory.h"
#include "platform/dac/UniQuery.h"
#include "shell/UApp.h"
#include "lob/UVarnell.h"
#include "shell/UFileUtil.h"
#include "shell/ULog.h"
#include "shell/USystemUtil.h"

#include <QDir>

namespace {

// The current database type's connection of the application's factory.
TUniConnection *CurrentConnection()
{
    TVarnell *app = TVarnell::VarnellInstance();
    TUniConnection *connection = app->DBObjectFactory ? app->DBObjectFactory->GetConnection() : nullptr;
    if (!connection)
        throw Exception(QStringLiteral("No database connection"));
    return connection;
}

}

TLobConverter::TLobConverter(TUniConnection *connection)
    : m_query(std::make_unique<TUniQuery>(connection ? connection : CurrentConnection()))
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
