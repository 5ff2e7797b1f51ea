/*
 * Determines the source database type before the usual command-line processing and sets it on both
 * proxy factories.
 */
#include "lob/UQuorvaneCmdLineProcessor.h"

#include "db/UDBObjectFactory.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "platform/Exceptions.h"
#include "shell/UMyIniFile.h"

#include <QFileInfo>

bool TQuorvaneCmdLineProcessor::Process()
{
    // The type is set first, so the base processing already works against the right database kind.
    ParseDBType();
    return TLobCmdLineProcessor::Process();
}

void TQuorvaneCmdLineProcessor::ParseDBType()
{
    QString dbType = ParamValue(QStringLiteral("source_db_type"));
    // The task file is read only when source_db_type is absent; TaskFile is set only on this path.
    if (dbType.isEmpty()) {
        TaskFile = ParamValue(QStringLiteral("task")).trimmed();
        dbType = ReadTaskDBType(TaskFile);
    }
    if (dbType.isEmpty())
        throw Exception(
            QStringLiteral("Exception on TQuorvaneCmdLineProcessor.ParseDBType, source_db_type not defined."));
    // The LOB proxy gets the type only when the database factory is a proxy too.
    if (auto *proxy = dynamic_cast<TMultipleProxyDBObjectFactory *>(DBFactory)) {
        proxy->SetDBType(dbType);
        if (auto *lob = dynamic_cast<TMultipleProxyLobObjectFactory *>(LobFactory))
            lob->SetDBType(dbType);
    }
}

QString TQuorvaneCmdLineProcessor::ReadTaskDBType(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    const QFileInfo info(fileName);
    // A missing path or a folder yields an empty type.
    if (!info.isFile())
        return QString();
    return TMyIniFile(info.absoluteFilePath())
        .ReadString(QStringLiteral("SourceDB"), QStringLiteral("DBType"), QString());
}
