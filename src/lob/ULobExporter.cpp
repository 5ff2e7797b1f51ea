#include "lob/ULobExporter.h"

#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/UTaskTableName.h"
#include "lob/ULobExportNaming.h"
#include "lob/ULobExportSession.h"
#include "lob/USqliteLobReader.h"
#include "platform/Exceptions.h"
#include "platform/UWholeFileWriter.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniQuery.h"
#include "shell/UFileUtil.h"

#include <QDir>
#include <QFileInfo>
#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

TLobExporter::TLobExporter(TUniConnection *connection) : TLobSelectConverter(connection), m_readOnly(connection) {}

TLobExporter::~TLobExporter() = default;

std::unique_ptr<TDBHelper> TLobExporter::DialectOf(TUniConnection *connection)
{
    const QString provider = connection ? connection->ProviderName() : QString();
    std::unique_ptr<TDBHelper> helper(TDBObjectFactory::CreateDBHelper(provider));
    // ODBC learns its quote character from the driver behind the connection.
    helper->SetConnection(connection);
    return helper;
}

void TLobExporter::Init()
{
    // Without a target folder every file would land in the current folder.
    const QString folder = m_exportSession->UnloadFolder.trimmed();
    if (folder.isEmpty() || folder == TTaskSession::SelectADirectory)
        throw Exception(QStringLiteral("The export folder is not set: UnloadFolder is empty in the task."));
    SetSession(m_exportSession);
    SaveRecentSession();
    const bool subFolders = m_exportSession->SubFolderCreateType == 1 || m_exportSession->SubFolderCreateType == 2;
    if (!subFolders)
        PrepareTargetFolder(false);
    SetRecordIndex(0);
    ForgetQueryFailure();
    m_written.Clear();
    m_createdFolders.clear();
    m_written.Keep(LogFile());
    m_databaseFiles = TDatabaseFiles(Query().Connection());
    SetQueryOptions();
    OpenQuery();
    FindFields();
    // Made only once the select stands, as the sub-folders are.
    if (subFolders)
        PrepareTargetFolder(true);
}

void TLobExporter::PrepareTargetFolder(bool create) const
{
    const QString folder = m_exportSession->UnloadFolder;
    if (create && !QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw Exception(
            QStringLiteral("The export folder \"%1\" can not be created; nothing was exported.").arg(folder));
    const QFileInfo info(folder);
    if (!info.exists())
        throw Exception(QStringLiteral("The export folder \"%1\" does not exist; nothing was exported.").arg(folder));
    if (!info.isDir())
        throw Exception(QStringLiteral("The export folder \"%1\" is not a folder; nothing was exported.").arg(folder));
    if (!info.isWritable() || !info.isExecutable())
        throw Exception(
            QStringLiteral("The export folder \"%1\" can not be written to; nothing was exported.").arg(folder));
}

void TLobExporter::CheckNotWrittenBefore(const QString &path, int first) const
{
    if (first)
        throw EInOutError(QStringLiteral("The file \"%1\" was written by serial %2 earlier in this run; this row gives "
                                         "the same file name and is not written, so that it does not replace it.")
                              .arg(path)
                              .arg(first));
}

void TLobExporter::Cleanup()
{
    CloseQuery();
    if (m_builtQuery && m_exportSession)
        m_exportSession->Query.clear();
    m_builtQuery = false;
    m_reader.reset();
    LobFieldObj = NameFieldObj = ExtFieldObj = SubFieldObj = nullptr;
    m_readOnly.End();
}

bool TLobExporter::HasNext()
{
    return Query().Active() && !Query().Eof();
}

void TLobExporter::Next()
{
    FetchNextRow();
}

void TLobExporter::SetQueryOptions()
{
    Query().Options().QueryRecCount = true;
    Query().SetUniDirectional(true);
    Query().SetFetchRows(1);
    Query().SpecificOptions().SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    // Each row's value goes to its file before the next row is read.
    Query().Options().LendRowValues = true;
    // The text is the user's: the database runs it as one statement that only reads, or not at all.
    Query().Options().OneReadingStatement = true;
}

int TLobExporter::CountOpenQuery(TUniQuery &query)
{
    try {
        const int n = query.RecordCount();
        // 0 may also mean the count statement could not run: read on then.
        return n > 0 ? n : -1;
    } catch (const Exception &) {
        return -1;
    }
}

void TLobExporter::OpenQuery()
{
    const bool built = m_exportSession->Query.isEmpty();
    m_builtQuery = built;
    const std::unique_ptr<TDBHelper> dialect = DialectOf(Query().Connection());
    if (built) {
        const std::unique_ptr<TDBDictionary> catalog(TDBObjectFactory::CreateDBDictionary(Query().Connection()));
        m_exportSession->BuildQuery(
            *dialect, TaskTableName::Qualified(*catalog, m_exportSession->Schema, m_exportSession->Table));
    } else {
        m_exportSession->BuildQuery(*dialect);
    }
    Query().Close();
    // Whatever the statement calls, the database refuses its writes.
    m_readOnly.Begin();
    if (built && OpenSqliteByRowid(m_exportSession->Query, *dialect))
        return;
    const QString checked = built ? WithStoredTextSize(Query().Connection(), m_exportSession->Query,
                                                       dialect->QuoteIdentifier(m_exportSession->LobField))
                                  : QString();
    m_checksTextSize = !checked.isEmpty();
    Query().SetSQL(m_checksTextSize ? checked : m_exportSession->Query);
    ExecuteReading();
}

QString TLobExporter::WithStoredTextSize(TUniConnection *connection, const QString &builtSql, const QString &quotedLob)
{
    if (!connection || !connection->Kind().DriverCutsTextAtNul())
        return QString();
    // Asked in SQLite's words: the one driver known to cut text is SQLite's.
    const QString head = QStringLiteral("select ") + quotedLob;
    if (!builtSql.startsWith(head))
        return QString();
    return head
        + QStringLiteral(", case when typeof(%1) = 'text' then length(cast(%1 as blob)) end as qv_stored_text_bytes")
              .arg(quotedLob)
        + builtSql.mid(head.size());
}

void TLobExporter::CheckWholeText(const TUniField &value, const TUniField *storedTextBytes, const QString &notDone)
{
    if (!storedTextBytes || storedTextBytes->IsNull() || value.IsNull())
        return;
    const qint64 stored = storedTextBytes->AsLargeInt();
    const qint64 got = value.DataSize();
    if (got != stored)
        throw EDatabaseError(QStringLiteral("The SQLite ODBC driver handed out %1 of the text value's %2 stored "
                                            "bytes (it cuts text at a NUL character and changes bytes that are not "
                                            "UTF-8); %3 (log on to the SQLite file itself to read it)")
                                 .arg(got)
                                 .arg(stored)
                                 .arg(notDone));
}

void TLobExporter::ExecuteReading()
{
    try {
        Query().Execute();
    } catch (const EValueOutOfMemory &e) { // the first row is read with the statement
        throw EDatabaseError(OutOfMemoryRow(1, e.message()) + QStringLiteral("; nothing is exported."));
    } catch (const Exception &e) {
        if (!m_readOnly.RefusedWrite())
            throw;
        throw Exception(QStringLiteral("The export task's Query changes data and was not run (an export only reads "
                                       "data; the database refused it: %1): %2")
                            .arg(e.message(), m_exportSession->Query));
    }
}

bool TLobExporter::OpenSqliteByRowid(const QString &builtSql, const TDBHelper &dialect)
{
    TUniConnection *conn = Query().Connection();
    if (!conn || !conn->Kind().ValuesInPlace())
        return false;
    m_reader = TSqliteLobReader::Create(conn, dialect.QuoteIdentifier(m_exportSession->LobField), builtSql);
    const QString rowSelect = m_reader ? m_reader->RowSelect(builtSql) : QString();
    if (rowSelect.isEmpty()) {
        m_reader.reset();
        return false;
    }
    Query().SetSQL(rowSelect);
    ExecuteReading();
    return true;
}

std::optional<TFileIdentity> TLobExporter::SaveSqliteValue(const QString &path)
{
    // As the ordinary save: the file appears whole or not at all; a NULL gives an empty file.
    TWholeFileWriter file(path);
    file.Open();
    m_reader->WriteTo(Query().Fields()[0].AsLargeInt(), Query().Fields()[1].AsString(), file);
    file.Commit();
    return file.Identity();
}

void TLobExporter::CloseQuery()
{
    Query().Close();
}

void TLobExporter::FindFields()
{
    // The select built from the task holds its columns in a known order; the
    // names the driver reports may differ from the task's (a quoted name, a
    // name with '"', which Qt's SQLite driver drops).
    const bool byPosition = m_builtQuery && !m_reader;
    int position = m_checksTextSize ? 2 : 1;
    auto column = [&](const QString &name) {
        return byPosition && position < Query().Fields().Count() ? &Query().Fields()[position++]
                                                                 : &Query().FieldByName(name);
    };
    NameFieldObj = m_exportSession->NameType == 0 ? column(m_exportSession->NameField) : nullptr;
    ExtFieldObj = m_exportSession->ExtType == 0 ? column(m_exportSession->ExtField) : nullptr;
    SubFieldObj = m_exportSession->SubFolderCreateType == 2 ? column(m_exportSession->SubField) : nullptr;
    // Read in pieces, the value is not in the select: its column's type is the reader's.
    LobFieldObj = m_reader                           ? nullptr
        : byPosition && Query().Fields().Count() > 0 ? &Query().Fields()[0]
                                                     : &Query().FieldByName(m_exportSession->LobField);
    m_storedTextBytes = m_checksTextSize ? &Query().FieldByName(QStringLiteral("qv_stored_text_bytes")) : nullptr;
    const TFieldType lobType = m_reader ? m_reader->ColumnType() : LobFieldObj->DataType();
    if (!IsBlobFieldType(lobType))
        throw EDatabaseError(QStringLiteral("Field '%1' is not a LOB column: its type is %2")
                                 .arg(m_exportSession->LobField, FieldTypeName(lobType)));
}

void TLobExporter::CountTotal()
{
    // An unknown count (-1) makes the loop read to the end of the select.
    Status().TotalCount = CountOpenQuery(Query());
}

QString TLobExporter::MakeSubFolder(const QString &parent, const QString &name)
{
    const QString path = name.isEmpty() ? parent : QDir(parent).filePath(name);
#ifdef Q_OS_WIN
    QDir().mkpath(path); // a folder that cannot be made shows up as the failed save
#else
    // Folder by folder, so the system's reason is known: a full disk (blocks
    // or inodes) stops the run, anything else fails this row.
    QString folder = parent;
    for (const QString &piece : name.split(u'/', Qt::SkipEmptyParts)) {
        folder = QDir(folder).filePath(piece);
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) {
            m_createdFolders << folder;
            continue;
        }
        const int error = errno == EEXIST && !QFileInfo(folder).isDir() ? ENOTDIR : errno;
        if (error == EEXIST)
            continue;
        dac::RaiseFileError(QStringLiteral("Cannot create folder \"%1\". %2").arg(folder, qt_error_string(error)),
                            error);
    }
#endif
    return path;
}

void TLobExporter::ExportRecord()
{
    const TLobExportSession &task = *m_exportSession;
    const int serial = GetSerialNo();

    const QString name =
        task.NameType != 0 ? QString::number(serial) : (NameFieldObj->IsNull() ? QString() : NameFieldObj->AsString());
    QString ext = task.ExtType != 0 ? task.Ext : (ExtFieldObj->IsNull() ? QString() : ExtFieldObj->AsString());
    ext = lobexport::StripLeadingDot(ext);

    QString folder = task.UnloadFolder;
    if (task.SubFolderCreateType == 1)
        folder = MakeSubFolder(task.UnloadFolder, lobexport::NumberedSubFolderName(serial, task.SubCount));
    else if (task.SubFolderCreateType == 2)
        folder =
            MakeSubFolder(task.UnloadFolder,
                          lobexport::CleanSubFolderPath(SubFieldObj->IsNull() ? QString() : SubFieldObj->AsString()));

    const QString path = QDir(folder).filePath(lobexport::ExportFileName(name, ext));
    // Serial numbers name each row's file apart; names taken from a column may meet.
    const bool named = task.NameType == 0;
    const TExportedFiles::TClash clash = m_written.ClashOf(path, named);
    CheckNotWrittenBefore(path, clash.writer);
    if (m_databaseFiles.Holds(path))
        throw EInOutError(
            QStringLiteral("The file \"%1\" is a file of the database being read and is not written.").arg(path));
    if (clash.kept)
        throw EInOutError(QStringLiteral("The file \"%1\" is the log file of this run and is not written.").arg(path));
    if (!m_reader)
        CheckWholeText(*LobFieldObj, m_storedTextBytes, QStringLiteral("no file is written"));
    std::optional<TFileIdentity> written;
    try {
        written = m_reader ? SaveSqliteValue(path) : LobFieldObj->SaveToFile(path);
    } catch (const Exception &e) {
        const QString message = e.message() + QStringLiteral(". On Save LOB to file.");
        if (IsRunFatal(e)) // a full disk: no later file can be written either
            throw EFatalInOutError(message);
        throw EInOutError(message);
    }
    m_written.Wrote(path, written);
    if (named)
        m_written.Remember(path, serial, written);
}

void TLobExporter::ConvertOneRecord()
{
    try {
        if (!RowReadError().isEmpty())
            throw EDatabaseError(QStringLiteral("The row can not be read: ") + RowReadError());
        ExportRecord();
    } catch (const std::exception &e) { // any failure of one row (out of memory included) fails that row
        if (IsRunFatal(e))
            throw;
        Status().ErrorCount++;
        HandleError(QStringLiteral("Serial: ") + QString::number(GetSerialNo()), e);
    }
}

QString TLobExporter::SettleAfterFatal()
{
    if (QueryFailed())
        return TakeBackWrittenFiles();
    return u' ' + QString::number(Status().ProcessedCount)
        + QStringLiteral(" files are written; nothing is written from serial ") + QString::number(GetSerialNo())
        + QStringLiteral(" on.");
}

QString TLobExporter::TakeBackWrittenFiles()
{
    const TExportedFiles::TTakenBack back = m_written.RemoveWritten();
    // Only folders this run made, and only when nothing else is in them.
    for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it)
        QDir().rmdir(*it);
    m_createdFolders.clear();
    Status().ProcessedCount = int(back.left.size());
    QString out =
        QStringLiteral(" The ") + QString::number(back.removed) + QStringLiteral(" files this run wrote are removed");
    if (back.left.isEmpty())
        return out + QStringLiteral("; nothing is exported.");
    return out + QStringLiteral("; these could not be removed and are left: \"")
        + back.left.join(QStringLiteral("\", \"")) + QStringLiteral("\".");
}
