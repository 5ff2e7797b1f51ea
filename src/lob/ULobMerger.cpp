#include "lob/ULobMerger.h"

#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"
#include "db/UDBObjectFactory.h"
#include "db/UTaskTableName.h"
#include "lob/UDatabaseFiles.h"
#include "lob/ULobExportedFiles.h"
#include "lob/ULobExporter.h"
#include "lob/USqliteLobReader.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"

TLobMerger::TLobMerger(TUniConnection *connection) : TLobSelectConverter(connection), m_readOnly(connection) {}
TLobMerger::~TLobMerger() = default;

QString TLobMerger::WherePart(const QString &where)
{
    const QString w = where.trimmed().toLower();
    if (w.isEmpty())
        return QString();
    if (w.startsWith(QLatin1String("where")))
        return u' ' + where;
    return QStringLiteral(" where ") + where;
}

QString TLobMerger::BuildSelectText() const
{
    const std::unique_ptr<TDBHelper> dialect = TLobExporter::DialectOf(Connection());
    const std::unique_ptr<TDBDictionary> catalog(TDBObjectFactory::CreateDBDictionary(Connection()));
    return QStringLiteral("select ") + dialect->QuoteIdentifier(LobField) + QStringLiteral(" from ")
        + TaskTableName::Qualified(*catalog, Schema, Table) + WherePart(Where);
}

QString TLobMerger::PiecesSelectText(const QString &sql)
{
    const std::unique_ptr<TDBHelper> dialect = TLobExporter::DialectOf(Connection());
    m_reader = TSqliteLobReader::Create(Connection(), dialect->QuoteIdentifier(LobField), sql);
    const QString rowSelect = m_reader ? m_reader->RowSelect(sql) : QString();
    if (rowSelect.isEmpty())
        m_reader.reset();
    return rowSelect;
}

void TLobMerger::Init()
{
    SetRecordIndex(0);
    ForgetQueryFailure();
    OpenSource();
}

void TLobMerger::OpenSource()
{
    // Replacing it would lose the database itself.
    if (TDatabaseFiles(Connection()).Holds(TargetFile))
        throw Exception(
            QStringLiteral("The merged file \"%1\" is a file of the database being read; choose another file.")
                .arg(TargetFile));
    if (TExportedFiles::Replaces(TargetFile, LogFile()))
        throw Exception(
            QStringLiteral("The merged file \"%1\" is the log file of this run; choose another file.").arg(TargetFile));
    QString sql = BuildSelectText();
    if (sql.endsWith(u';'))
        sql.chop(1);
    Query().Close();
    // The condition is the user's text: the database keeps it from writing.
    m_readOnly.Begin();
    // SQLite reads each value in pieces straight into the target.
    const QString rowSelect = PiecesSelectText(sql);
    Query().Options().QueryRecCount = true;
    Query().SetUniDirectional(true);
    Query().SetFetchRows(1000);
    // The database runs it as one statement that only reads, or not at all.
    Query().Options().OneReadingStatement = true;
    const QString checked = rowSelect.isEmpty() ? TLobExporter::WithStoredTextSize(
                                Connection(), sql, TLobExporter::DialectOf(Connection())->QuoteIdentifier(LobField))
                                                : QString();
    Query().SetSQL(!rowSelect.isEmpty() ? rowSelect : checked.isEmpty() ? sql : checked);
    Query().Execute();
    if (Query().FieldCount() < 1)
        throw EDatabaseError(QStringLiteral("The merge select returned no column: ") + sql);
    m_storedTextBytes = checked.isEmpty() ? nullptr : &Query().Fields()[1];
    // The target is made only once the select has opened.
    auto file = std::make_unique<TWholeFileWriter>(TargetFile);
    file->Open();
    TargetStream = std::move(file);
}

void TLobMerger::AfterConvert()
{
    // A value that could not be written (a full disk) fails the run here, so
    // it does not end as a success with a short file.
    if (TargetStream)
        TargetStream->Commit();
    TLobSelectConverter::AfterConvert();
}

void TLobMerger::CloseSource()
{
    // Not committed by now: the run failed, and what was written goes.
    TargetStream.reset();
    Query().Close();
    m_reader.reset();
    m_readOnly.End();
}

void TLobMerger::Cleanup()
{
    CloseSource();
}

bool TLobMerger::HasNext()
{
    return Query().Active() && !Query().Eof();
}

void TLobMerger::Next()
{
    FetchNextRow();
}

void TLobMerger::CountTotal()
{
    Status().TotalCount = TLobExporter::CountOpenQuery(Query());
}

void TLobMerger::AppendRecordLob()
{
    if (m_reader) {
        if (m_reader->WriteTo(Query().Fields()[0].AsLargeInt(), Query().Fields()[1].AsString(), *TargetStream))
            TargetStream->Write("\r\n", 2);
        return;
    }
    const TUniField &field = Query().Fields()[0];
    if (field.IsNull())
        return;
    TLobExporter::CheckWholeText(field, m_storedTextBytes, QStringLiteral("the value is left out of the merged file"));
    TargetStream->Write(field.AsBytes());
    TargetStream->Write("\r\n", 2);
}

void TLobMerger::ConvertOneRecord()
{
    try {
        if (!RowReadError().isEmpty())
            throw EDatabaseError(QStringLiteral("The row can not be read: ") + RowReadError());
        AppendRecordLob();
    } catch (const EInOutError &e) {
        // The merged file failed (too large, say): it is gone, and every later
        // value would fail the same way.
        if (IsRunFatal(e))
            throw;
        throw EFatalInOutError(e.message());
    } catch (const std::exception &e) { // any failure of one row (out of memory included) fails that row
        if (IsRunFatal(e))
            throw;
        Status().ErrorCount++;
        HandleError(QStringLiteral("Serial: ") + QString::number(RecordIndex() + 1), e);
    }
}

QString TLobMerger::SettleAfterFatal()
{
    return u' ' + QString::number(Status().ProcessedCount) + QStringLiteral(" records are read; the file \"")
        + TargetFile + QStringLiteral("\" is not written.");
}
