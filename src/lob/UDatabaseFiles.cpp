#include "lob/UDatabaseFiles.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

// The folder by its canonical path, so that any spelling of it compares equal.
QString CanonicalFolder(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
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
}

bool TDatabaseFiles::Holds(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    if (!m_sqliteFile.isEmpty()) {
        // The journal files take the database's name with a suffix.
        const QString dbName = QFileInfo(m_sqliteFile).fileName();
        if (!name.startsWith(dbName, kNameCase))
            return false;
        const QString suffix = name.mid(dbName.size());
        if (!suffix.isEmpty() && suffix.compare(QLatin1String("-journal"), kNameCase) != 0
            && suffix.compare(QLatin1String("-wal"), kNameCase) != 0
            && suffix.compare(QLatin1String("-shm"), kNameCase) != 0)
            return false;
        return CanonicalFolder(path).compare(QFileInfo(m_sqliteFile).path(), kNameCase) == 0;
    }
    if (!m_dbfFolder.isEmpty()) {
        const QString ext = QFileInfo(name).suffix();
        for (const char *own : {"dbf", "dbt", "fpt"})
            if (ext.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
                return CanonicalFolder(path).compare(m_dbfFolder, kNameCase) == 0;
    }
    return false;
}
