#include "lob/UDatabaseFiles.h"

#include "platform/Exceptions.h"
#include "platform/UFileIdentity.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// The folder that holds path (path need not exist).
QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The name with each letter's case turned, "" when it has no cased letter.
QString OtherCase(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return out == name ? QString() : out;
}

// Whether the file system of the folder takes names apart from their case,
// as it answers for a file known to be there.
Qt::CaseSensitivity NameCaseAt(const QString &existingFile)
{
    const QFileInfo info(existingFile);
    const QString other = OtherCase(info.fileName());
    if (other.isEmpty())
        return Qt::CaseSensitive;
    return IsSameFile(existingFile, info.dir().filePath(other)) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

}

TDatabaseFiles::TDatabaseFiles(TUniConnection *connection)
{
    if (!connection || !connection->Connected())
        return;
    if (connection->ProviderKind() == TProviderKind::DBF) {
        m_dbfFolder = QFileInfo(connection->Database()).canonicalFilePath();
    } else if (sqlite3 *handle = connection->SqliteHandle()) {
        const char *file = sqlite3_db_filename(handle, "main");
        if (file && *file)
            m_sqliteFile = QFileInfo(QString::fromUtf8(file)).canonicalFilePath();
    } else if (connection->ProviderKind() == TProviderKind::ODBC
               && connection->ScriptDialect() == TSqlDialect::SQLite) {
        // A SQLite data source names its file only when asked.
        try {
            TUniQuery query(connection);
            query.SetSQL(QStringLiteral("select file from pragma_database_list where name = 'main'"));
            query.Open();
            if (!query.Eof() && !query.Fields()[0].AsString().isEmpty())
                m_sqliteFile = QFileInfo(query.Fields()[0].AsString()).canonicalFilePath();
        } catch (const Exception &) {
            // An older driver that cannot tell: nothing is known to guard.
        }
    }
    if (!m_sqliteFile.isEmpty())
        m_nameCase = NameCaseAt(m_sqliteFile);
}

bool TDatabaseFiles::Holds(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    if (!m_sqliteFile.isEmpty()) {
        // The journal files take the database's name with a suffix.
        const QString dbName = QFileInfo(m_sqliteFile).fileName();
        if (!name.startsWith(dbName, m_nameCase))
            return false;
        const QString suffix = name.mid(dbName.size());
        if (!suffix.isEmpty() && suffix.compare(QLatin1String("-journal"), m_nameCase) != 0
            && suffix.compare(QLatin1String("-wal"), m_nameCase) != 0
            && suffix.compare(QLatin1String("-shm"), m_nameCase) != 0)
            return false;
        return IsSameFile(FolderOf(path), FolderOf(m_sqliteFile));
    }
    if (!m_dbfFolder.isEmpty()) {
        const QString ext = QFileInfo(name).suffix();
        for (const char *own : {"dbf", "dbt", "fpt"})
            if (ext.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
                return IsSameFile(FolderOf(path), m_dbfFolder);
    }
    return false;
}
