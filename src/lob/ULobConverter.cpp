#include "lob/ULobConverter.h"

#include "lob/UTaskSession.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "shell/UFileUtil.h"
#include "shell/ULog.h"
#include "shell/USystemUtil.h"

#include <QCoreApplication>
#include <QDir>

namespace {

TUniConnection *CurrentConnection()
{
    throw Exception(QStringLiteral("No database connection"));
}

bool IsInteractive()
{
    return QCoreApplication::instance() && QCoreApplication::instance()->inherits("QGuiApplication");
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
    if (!m_session || !IsInteractive())
        return;
    TLogger *log = TLog::GlobalLogger();
    log->LogDebug(QStringLiteral("Session Desc: ") + m_session->GetDisplayName());
    const QString fileName = QDir(GetAppDataSubFolder(QStringLiteral("Quorvane")))
                                 .filePath(QStringLiteral("recent.") + m_session->DefaultExt());
    m_session->WriteToIniFile(fileName);
    log->LogDebug(LoadTextFromFile(fileName));
}
