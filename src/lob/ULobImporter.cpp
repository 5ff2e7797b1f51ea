#include "lob/ULobImporter.h"

#include "db/UDBHelper.h"
#include "db/URttiUtil.h"
#include "db/UDBUtil.h"
#include "lob/UDateFormatParser.h"
#include "lob/UFolderScanner.h"
#include "lob/ULobImportSession.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Parameter names of the statements. Fixed plain names: column names with
// blanks or other odd characters would not survive as ":name" markers.
const QString kNameParam = QStringLiteral("qv_name");
const QString kLobParam = QStringLiteral("qv_lob");
const QString kFolderParam = QStringLiteral("qv_folder");
const QString kRowSavepoint = QStringLiteral("qv_import_row");

const QString kTruncation = QStringLiteral("CLI0109E  String data right truncation. SQLSTATE=22001");

// Number columns: the name loses its extension and its "_" and must be an integer.
bool IsNumericNameType(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint: case ftShortint: case ftFMTBcd: case ftLongWord: case ftByte: case ftExtended: case ftSingle:
        return true;
    default:
        return false;
    }
}

bool IsDateFieldType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime;
}

}

TLobImporter::TLobImporter(TUniConnection *connection) : TLobConverter(connection) {}

TLobImporter::~TLobImporter() = default;

QString TLobImporter::QuoteName(const QString &name) const
{
    return m_helper->QuoteIdentifier(name);
}

QString TLobImporter::QualifiedTableName() const
{
    return m_helper->GetQualifiedName(m_importSession->Schema, m_importSession->Table);
}

bool TLobImporter::HasFolderColumn() const
{
    return !m_importSession->FolderField.isEmpty() && m_importSession->FolderField != m_importSession->NameField;
}

void TLobImporter::CheckSettings() const
{
    if (!m_importSession)
        throw Exception(QStringLiteral("No import task is set."));
    const TLobImportSession &task = *m_importSession;
    if (task.Table.trimmed().isEmpty())
        throw Exception(QStringLiteral("No table is set for the import."));
    if (task.LobField.trimmed().isEmpty())
        throw Exception(QStringLiteral("No LOB column is set for the import."));
    if (task.NameField.trimmed().isEmpty())
        throw Exception(QStringLiteral("No name column is set for the import."));
    if (task.LoadFolder.trimmed().isEmpty() || task.LoadFolder == TTaskSession::SelectADirectory)
        throw Exception(QStringLiteral("No folder is set for the import."));
    const QFileInfo folder(task.LoadFolder);
    if (!folder.exists())
        throw EInOutError(QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(task.LoadFolder)));
    if (!folder.isDir())
        throw EInOutError(QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(task.LoadFolder)));
}

void TLobImporter::Init()
{
    SetSession(m_importSession);
    SaveRecentSession();
    CheckSettings();
    SetRecordIndex(0);
    m_scanner = std::make_unique<TFolderScanner>();
    if (!m_helper) {
        m_ownHelper.reset(TRttiUtil::CreateObjectAs<TDBHelper>(GetAdapterClassName(Connection()->ProviderName(), QStringLiteral("DBHelper"))));
        m_helper = m_ownHelper.get();
    }
    m_dateParser = std::make_unique<TDateFormatParser>();
    ReadFieldTypes();
}

void TLobImporter::ReadFieldTypes()
{
    TUniQuery &q = Query();
    q.Close();
    q.SetSQL(QStringLiteral("select ") + QuoteName(m_importSession->LobField) + u',' + QuoteName(m_importSession->NameField)
             + QStringLiteral(" from ") + QualifiedTableName() + QStringLiteral(" where 1=0"));
    q.Open();
    m_lobFieldType = q.Fields()[0].DataType();
    m_nameFieldType = q.Fields()[1].DataType();
    q.Close();
    m_dateFormat.clear();
}

void TLobImporter::BeforeConvert()
{
    PrepareSQL();
    ScanFiles();
    StartBatch();
    TLobConverter::BeforeConvert();
}

QString TLobImporter::BuildInsertSQL() const
{
    const TLobImportSession &task = *m_importSession;
    QString columns = QuoteName(task.NameField) + u',' + QuoteName(task.LobField);
    QString values = u':' + kNameParam + QStringLiteral(",:") + kLobParam;
    if (HasFolderColumn()) {
        columns += u',' + QuoteName(task.FolderField);
        values += QStringLiteral(",:") + kFolderParam;
    }
    return QStringLiteral("insert into ") + QualifiedTableName() + QStringLiteral(" (") + columns + u')'
        + QStringLiteral(" values (") + values + u')';
}

QString TLobImporter::BuildUpdateSQL() const
{
    const TLobImportSession &task = *m_importSession;
    QString sql = QStringLiteral("update ") + QualifiedTableName() + QStringLiteral(" set ") + QuoteName(task.LobField)
        + QStringLiteral(" = :") + kLobParam;
    if (HasFolderColumn())
        sql += u',' + QuoteName(task.FolderField) + QStringLiteral(" = :") + kFolderParam;
    return sql + QStringLiteral(" where ") + QuoteName(task.NameField) + QStringLiteral(" = :") + kNameParam;
}

void TLobImporter::PrepareSQL()
{
    Query().SetSQL(m_importSession->ImportType != 0 ? BuildUpdateSQL() : BuildInsertSQL());
    // Once per run; each file only rebinds. A wrong column fails here, once.
    Query().Prepare();
}

void TLobImporter::ScanFiles()
{
    const TLobImportSession &task = *m_importSession;
    QString ext = task.Ext;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    m_scanner->Clear();
    m_scanner->SetFolder(task.LoadFolder);
    m_scanner->SetMask(ext.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + ext);
    m_scanner->SetIncludeSubFolders(task.IncludeSubFolder);
    m_scanner->Scan();
}

void TLobImporter::CountTotal()
{
    Status().TotalCount = m_scanner->FileCount();
}

bool TLobImporter::HasNext()
{
    return RecordIndex() < m_scanner->FileCount();
}

void TLobImporter::Next()
{
    SetRecordIndex(RecordIndex() + 1);
}

void TLobImporter::ConvertOneRecord()
{
    const QString path = m_scanner->Files().at(RecordIndex());
    TUniConnection *conn = Connection();
    try {
        if (m_useSavepoints)
            conn->Savepoint(kRowSavepoint);
        try {
            ImportFile(path);
        } catch (...) {
            if (m_useSavepoints) {
                conn->RollbackToSavepoint(kRowSavepoint);
                conn->ReleaseSavepoint(kRowSavepoint);
            }
            throw;
        }
        if (m_useSavepoints)
            conn->ReleaseSavepoint(kRowSavepoint);
    } catch (const std::exception &e) {
        ++Status().ErrorCount;
        const QString message = MessageOf(e);
        QString itemText = QDir::toNativeSeparators(path);
        if (message.contains(kTruncation))
            itemText += QStringLiteral("\r\nThe LOB file size is big then LOB Max Column Size.\r\n");
        HandleError(itemText, message);
    }
    CommitBatchWhenDue();
}

void TLobImporter::BindName(const QString &path)
{
    const TLobImportSession &task = *m_importSession;
    const bool numeric = IsNumericNameType(m_nameFieldType);
    QString name = QFileInfo(path).fileName();
    if (name.contains(u'.') && (numeric || !task.IncludeNameExt))
        name = name.left(name.indexOf(u'.'));
    TUniParam &param = Query().ParamByName(kNameParam);
    if (numeric) {
        name.remove(u'_');
        bool ok = false;
        const qint64 number = name.toLongLong(&ok, 10);
        if (!ok)
            throw EConvertError(u'"' + name + QStringLiteral("\" can not insert to field \"") + task.NameField + u'"');
        // As a number: some ODBC drivers silently drop a row whose number column gets text.
        param.SetAsLargeInt(number);
        return;
    }
    if (!IsDateFieldType(m_nameFieldType)) {
        param.SetAsString(name);
        return;
    }
    const QString file = QDir::toNativeSeparators(path);
    QString mask = m_dateFormat;
    if (mask.isEmpty()) {
        mask = m_dateParser->Detect(name);
        if (mask == TDateFormatDetector::CannotDetect)
            throw EConvertError(QStringLiteral("The file name \"%1\" is not a date in a known format (file \"%2\").").arg(name, file));
    } else if (!m_dateParser->Fits(name, mask)) {
        throw EConvertError(QStringLiteral("The file name \"%1\" does not fit the date format \"%2\" of this run (file \"%3\").")
                                .arg(name, mask, file));
    }
    QDateTime value;
    try {
        value = m_dateParser->Parse(name, mask);
    } catch (const EConvertError &e) {
        throw EConvertError(QStringLiteral("The file name \"%1\" is not a valid date in the format \"%2\" (file \"%3\"): %4")
                                .arg(name, mask, file, e.message()));
    }
    // The first name read as a date fixes the format of the run.
    m_dateFormat = mask;
    param.SetAsDateTime(value);
    param.SetDataType(m_nameFieldType);
}

void TLobImporter::ImportFile(const QString &path)
{
    BindName(path);
    if (HasFolderColumn())
        Query().ParamByName(kFolderParam).SetAsString(QDir::toNativeSeparators(QFileInfo(path).path()));
    TUniParam &lob = Query().ParamByName(kLobParam);
    lob.SetParamType(ptInput);
    lob.LoadFromFile(path, m_lobFieldType);
    Query().Execute();
    lob.Clear(); // do not keep the file's bytes until the next file
    // A driver that stores nothing without an error must not count as success.
    if (m_importSession->ImportType == 0 && Query().RowsAffected() == 0)
        throw EDatabaseError(QStringLiteral("The row was not inserted."));
}

bool TLobImporter::UsesBatches() const
{
    // Batches where the server's transaction behaviour is known. Behind an
    // ODBC data source it is not (some drivers keep their own savepoints, some
    // servers drop the whole transaction on an error): there each row commits
    // on its own, which loses nothing.
    switch (Connection()->ProviderKind()) {
    case TProviderKind::SQLite:
    case TProviderKind::PostgreSQL:
    case TProviderKind::MySQL:
        return true;
    default:
        return false;
    }
}

void TLobImporter::StartBatch()
{
    TUniConnection *conn = Connection();
    // A transaction the caller opened stays the caller's.
    m_ownTransaction = UsesBatches() && !conn->InTransaction();
    if (m_ownTransaction)
        conn->StartTransaction();
    // A failed statement spoils a PostgreSQL transaction: each row gets a savepoint.
    m_useSavepoints = conn->InTransaction() && conn->ProviderKind() == TProviderKind::PostgreSQL;
    m_rowsInBatch = 0;
    m_batchStartTick = TConvertStatus::TickCount();
}

void TLobImporter::CommitBatchWhenDue()
{
    if (!m_ownTransaction)
        return;
    ++m_rowsInBatch;
    if (m_rowsInBatch < CommitRowCount && TConvertStatus::TickCount() - m_batchStartTick < CommitIntervalMs)
        return;
    TUniConnection *conn = Connection();
    conn->Commit();
    conn->StartTransaction();
    m_rowsInBatch = 0;
    m_batchStartTick = TConvertStatus::TickCount();
}

void TLobImporter::FinishTransaction()
{
    if (!m_ownTransaction)
        return;
    m_ownTransaction = false;
    Connection()->Commit();
}

void TLobImporter::AfterConvert()
{
    // Everything reported as processed is stored before the run reports its end.
    FinishTransaction();
    TLobConverter::AfterConvert();
}

void TLobImporter::Cleanup()
{
    if (m_ownTransaction) {
        // The run ended with an error outside a file: keep what was imported.
        m_ownTransaction = false;
        TUniConnection *conn = Connection();
        try {
            conn->Commit();
        } catch (const std::exception &) {
            try {
                conn->Rollback();
            } catch (const std::exception &) {
            }
        }
    }
    Query().Close();
    m_scanner.reset();
    m_dateParser.reset();
}
