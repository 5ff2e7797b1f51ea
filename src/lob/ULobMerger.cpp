#include "lob/ULobMerger.h"

#include "db/UDBHelper.h"
#include "lob/ULobExporter.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniQuery.h"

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
    return QStringLiteral("select ") + dialect->QuoteIdentifier(LobField) + QStringLiteral(" from ") +
           dialect->GetQualifiedName(Schema, Table) + WherePart(Where);
}

void TLobMerger::Init()
{
    SetRecordIndex(0);
    OpenSource();
}

void TLobMerger::OpenSource()
{
    const QString sql = BuildSelectText();
    Query().Close();
    Query().Options().QueryRecCount = true;
    Query().SetUniDirectional(true);
    Query().SetFetchRows(1000);
    Query().SetSQL(sql);
    Query().Execute();
    if (Query().FieldCount() < 1)
        throw EDatabaseError(QStringLiteral("The merge select returned no column: ") + sql);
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
    TLobConverter::AfterConvert();
}

void TLobMerger::CloseSource()
{
    // Not committed by now: the run failed, and what was written goes.
    TargetStream.reset();
    Query().Close();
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
    Query().Next();
    SetRecordIndex(RecordIndex() + 1);
}

void TLobMerger::CountTotal()
{
    Status().TotalCount = TLobExporter::CountOpenQuery(Query());
}

void TLobMerger::AppendRecordLob()
{
    const TUniField &field = Query().Fields()[0];
    if (field.IsNull())
        return;
    TargetStream->Write(field.AsBytes());
    TargetStream->Write("\r\n", 2);
}

void TLobMerger::ConvertOneRecord()
{
    try {
        AppendRecordLob();
    } catch (const Exception &e) {
        Status().ErrorCount++;
        HandleError(QStringLiteral("Serial: ") + QString::number(RecordIndex() + 1), e);
    }
}
