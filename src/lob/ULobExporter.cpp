#include "lob/ULobExporter.h"

#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobExportNaming.h"
#include "lob/ULobExportSession.h"
#include "lob/USqliteLobReader.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"
#include "shell/UFileUtil.h"

#include <QDir>
#include <QFile>
#include <memory>

TLobExporter::TLobExporter(TUniConnection *connection) : TLobConverter(connection) {}

TLobExporter::~TLobExporter() = default;

std::unique_ptr<TDBHelper> TLobExporter::DialectOf(TUniConnection *connection)
{
    const QString provider = connection ? connection->ProviderName() : QString();
    return std::unique_ptr<TDBHelper>(TDBObjectFactory::CreateDBHelper(provider));
}

void TLobExporter::Init()
{
    // Without a target folder every file would land in the current folder.
    const QString folder = m_exportSession->UnloadFolder.trimmed();
    if (folder.isEmpty() || folder == TTaskSession::SelectADirectory)
        throw Exception(QStringLiteral("The export folder is not set: UnloadFolder is empty in the task."));
    SetSession(m_exportSession);
    SaveRecentSession();
    SetRecordIndex(0);
    SetQueryOptions();
    OpenQuery();
    FindFields();
}

void TLobExporter::Cleanup()
{
    CloseQuery();
    m_reader.reset();
    m_rowQuery.reset();
    LobFieldObj = NameFieldObj = ExtFieldObj = SubFieldObj = nullptr;
}

bool TLobExporter::HasNext()
{
    return Query().Active() && !Query().Eof();
}

void TLobExporter::Next()
{
    Query().Next();
    SetRecordIndex(RecordIndex() + 1);
}

void TLobExporter::SetQueryOptions()
{
    Query().Options().QueryRecCount = true;
    Query().SetUniDirectional(true);
    Query().SetFetchRows(1);
    Query().SpecificOptions().SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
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
    m_exportSession->BuildQuery(*DialectOf(Query().Connection()));
    m_exportSession->CheckQueryReads();
    Query().Close();
    if (built && OpenSqliteByRowid(m_exportSession->Query))
        return;
    Query().SetSQL(m_exportSession->Query);
    Query().Execute();
}

bool TLobExporter::OpenSqliteByRowid(const QString &builtSql)
{
    TUniConnection *conn = Query().Connection();
    sqlite3 *handle = conn && conn->ProviderKind() == TProviderKind::SQLite ? conn->SqliteHandle() : nullptr;
    if (!handle)
        return false;
    const TLobExportSession &task = *m_exportSession;
    const std::unique_ptr<TDBHelper> helper = DialectOf(conn);
    const QString lob = helper->QuoteIdentifier(task.LobField);
    const QString head = QStringLiteral("select ") + lob;
    if (!builtSql.startsWith(head))
        return false;
    const QString table = helper->GetQualifiedName(task.Schema, task.Table);
    try {
        // The pieces are the stored bytes: text only reads as UTF-8 in a UTF-8
        // database, and a column that takes the rowid's name would hide it.
        TUniQuery probe(conn);
        probe.SetSQL(QStringLiteral("select (select encoding from pragma_encoding) = 'UTF-8', "
                                    "(select count(*) from pragma_table_info(:t, :s) "
                                    "where lower(name) in ('rowid', '_rowid_', 'oid'))"));
        probe.ParamByName(QStringLiteral("t")).SetAsString(task.Table);
        probe.ParamByName(QStringLiteral("s")).SetAsString(task.Schema.isEmpty() ? QStringLiteral("main") : task.Schema);
        probe.Open();
        if (!probe.Fields()[0].AsBoolean() || probe.Fields()[1].AsInteger() != 0)
            return false;
        probe.Close();
        m_rowQuery = std::make_unique<TUniQuery>(conn);
        m_rowQuery->SetSQL(QStringLiteral("select ") + lob + QStringLiteral(" from ") + table
                           + QStringLiteral(" where _rowid_ = :r"));
        m_rowQuery->Prepare();
        // typeof() reads the value's type from the row's header, not the value.
        Query().SetSQL(QStringLiteral("select _rowid_ as qv_rowid, typeof(") + lob + QStringLiteral(") as qv_type")
                       + builtSql.mid(head.size()));
        Query().Execute();
    } catch (const Exception &) {
        // A view or a table without rowid: the ordinary select.
        m_rowQuery.reset();
        Query().Close();
        return false;
    }
    m_reader = std::make_unique<TSqliteLobReader>(handle, task.Schema, task.Table, task.LobField);
    return true;
}

void TLobExporter::SaveSqliteValue(const QString &path)
{
    const QString type = Query().Fields()[1].AsString();
    const qint64 rowid = Query().Fields()[0].AsLargeInt();
    if (type == u"null") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
        return;
    }
    if ((type == u"blob" || type == u"text") && m_reader->SaveToFile(rowid, path))
        return;
    // A number, or a value the pieces cannot reach: as the ordinary select gives it.
    m_rowQuery->ParamByName(QStringLiteral("r")).SetAsLargeInt(rowid);
    m_rowQuery->Open();
    try {
        m_rowQuery->Fields()[0].SaveToFile(path);
    } catch (...) {
        m_rowQuery->Close();
        throw;
    }
    m_rowQuery->Close();
}

void TLobExporter::CloseQuery()
{
    Query().Close();
}

void TLobExporter::FindFields()
{
    NameFieldObj = m_exportSession->NameType == 0 ? &Query().FieldByName(m_exportSession->NameField) : nullptr;
    ExtFieldObj = m_exportSession->ExtType == 0 ? &Query().FieldByName(m_exportSession->ExtField) : nullptr;
    SubFieldObj = m_exportSession->SubFolderCreateType == 2 ? &Query().FieldByName(m_exportSession->SubField) : nullptr;
    if (m_reader) {
        // The value's column, read with no row, for its type.
        m_rowQuery->ParamByName(QStringLiteral("r")).Clear();
        m_rowQuery->Open();
        LobFieldObj = &m_rowQuery->FieldByName(m_exportSession->LobField);
    } else {
        LobFieldObj = &Query().FieldByName(m_exportSession->LobField);
    }
    if (!LobFieldObj->IsBlob())
        throw EDatabaseError(QStringLiteral("Field '%1' is not a LOB column: its type is %2")
                                 .arg(m_exportSession->LobField, FieldTypeName(LobFieldObj->DataType())));
    if (m_reader) {
        LobFieldObj = nullptr; // the row query's field goes with its next open
        m_rowQuery->Close();
    }
}

void TLobExporter::CountTotal()
{
    // An unknown count (-1) makes the loop read to the end of the select.
    Status().TotalCount = CountOpenQuery(Query());
}

QString TLobExporter::MakeSubFolder(const QString &parent, const QString &name)
{
    const QString path = name.isEmpty() ? parent : QDir(parent).filePath(name);
    // A folder that cannot be made shows up as the failed save below.
    QDir().mkpath(path);
    return path;
}

void TLobExporter::ExportRecord()
{
    const TLobExportSession &task = *m_exportSession;
    const int serial = GetSerialNo();

    const QString name = task.NameType != 0 ? QString::number(serial)
                                            : (NameFieldObj->IsNull() ? QString() : NameFieldObj->AsString());
    QString ext = task.ExtType != 0 ? task.Ext : (ExtFieldObj->IsNull() ? QString() : ExtFieldObj->AsString());
    ext = lobexport::StripLeadingDot(ext);

    QString folder = task.UnloadFolder;
    if (task.SubFolderCreateType == 1)
        folder = MakeSubFolder(task.UnloadFolder, lobexport::NumberedSubFolderName(serial, task.SubCount));
    else if (task.SubFolderCreateType == 2)
        folder = MakeSubFolder(task.UnloadFolder,
                               lobexport::CleanSubFolderPath(SubFieldObj->IsNull() ? QString() : SubFieldObj->AsString()));

    const QString path = QDir(folder).filePath(lobexport::ExportFileName(name, ext));
    try {
        if (m_reader)
            SaveSqliteValue(path);
        else
            LobFieldObj->SaveToFile(path);
    } catch (const Exception &e) {
        throw EInOutError(e.message() + QStringLiteral(". On Save LOB to file."));
    }
}

void TLobExporter::ConvertOneRecord()
{
    try {
        ExportRecord();
    } catch (const Exception &e) {
        Status().ErrorCount++;
        HandleError(QStringLiteral("Serial: ") + QString::number(GetSerialNo()), e);
    }
}
