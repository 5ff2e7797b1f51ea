#include "lob/ULobImporter.h"
#include "lob/ULobImporterParts.h"

#include "db/UDBHelper.h"
#include "db/UMysqlStrictMode.h"
#include "lob/UDateFormatParser.h"
#include "lob/UFolderScanner.h"
#include "lob/ULobImportSession.h"
#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniQuery.h"

#include <QDir>

#include <algorithm>

using namespace lobimport;

bool TLobImporter::UsesBatches() const
{
    return m_batchesInTransaction;
}

bool TLobImporter::TransactionOpen() const
{
    // The program's own, or one a statement began (the user's BEGIN in the SQL window).
    TUniConnection *conn = Connection();
    return conn->OwnTransactionOpen() || conn->EngineInTransaction();
}

void TLobImporter::StartBatch()
{
    TUniConnection *conn = Connection();
    // A transaction the caller opened stays the caller's.
    m_ownTransaction = UsesBatches() && !TransactionOpen();
    if (m_ownTransaction)
        conn->StartTransaction();
    m_useSavepoints = conn->Kind().FailedStatementSpoilsTransaction() && TransactionOpen();
    // Queued rows keep their own savepoints, one per chunk of rows.
    m_queued = m_useSavepoints && m_direct && m_direct->CanQueue() && !m_checkRowsPerName && !m_checkLooseNames;
    m_savepointOpen = false;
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
    CommitBatch();
    try {
        Connection()->StartTransaction();
    } catch (const std::exception &e) {
        // The batch is stored, this record's file with it: nothing is from the next file on.
        m_ownTransaction = false;
        m_lostFirst = RecordIndex() + 1;
        throw EFatalDatabaseError(MessageOf(e));
    }
    m_rowsInBatch = 0;
    m_batchStartTick = TConvertStatus::TickCount();
}

void TLobImporter::CommitBatch()
{
    if (m_queued)
        TakeQueuedOutcomes(true); // the connection is free afterwards
    TUniConnection *conn = Connection();
    try {
        conn->Commit();
    } catch (const std::exception &e) {
        // The batch is gone with its transaction; a second commit in Cleanup
        // would find no transaction and report success. No later row may be
        // reported as stored on top of it: the run ends.
        m_ownTransaction = false;
        m_lostFiles = UncommittedFiles();
        m_lostFirst = FirstUncommitted();
        m_lostLast = m_batchRows.empty() ? m_lostFirst : *std::max_element(m_batchRows.begin(), m_batchRows.end());
        // A server may have carried the commit out just before the connection broke.
        m_lostUnsure = IsRunFatal(e) && conn->Kind().CommitMayBeLostInFlight();
        m_batchRows.clear();
        try {
            conn->Rollback();
        } catch (const std::exception &) {
        }
        throw EFatalDatabaseError(MessageOf(e));
    }
    m_savepointOpen = false;
    m_committedRows += int(m_batchRows.size());
    m_batchRows.clear();
}

void TLobImporter::FinishTransaction()
{
    if (m_queued && !m_ownTransaction)
        TakeQueuedOutcomes(true);
    if (m_savepointOpen && !m_ownTransaction) // the caller's transaction goes on without it
        Connection()->ReleaseSavepoint(kRowSavepoint);
    m_savepointOpen = false;
    if (!m_ownTransaction)
        return;
    CommitBatch();
    m_ownTransaction = false;
}

void TLobImporter::RaiseIfConnectionBroken(const std::exception &error) const
{
    TUniConnection *conn = Connection();
    if (dac::ClassifyFailure(conn->ProviderKind(), QString(), conn) == dac::TFailureReach::Run)
        throw EFatalDatabaseError(MessageOf(error));
}

int TLobImporter::FirstUncommitted() const
{
    int first = std::min(RecordIndex(), m_scanner->FileCount());
    for (int index : m_batchRows)
        first = std::min(first, index);
    return first;
}

QString TLobImporter::FileText(int index) const
{
    QString file;
    for (const QChar c : QDir::toNativeSeparators(m_scanner->FileAt(index)))
        file += c.unicode() < 0x20
            ? QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0')
            : QString(c);
    return file;
}

QString TLobImporter::SettleAfterFatal()
{
    TUniConnection *conn = Connection();
    // Rows still on their way have no outcome: they go with the batch.
    if (m_direct)
        m_direct->Abandon();
    m_queued = false;
    int first = -1, unsureLast = -1;
    bool eachRowAlone = false;
    if (m_ownTransaction) {
        // The open batch is given up whole: whether the database still holds
        // it cannot be told for every cause (a deadlock victim commits an
        // empty transaction without an error), and the log must not claim a
        // row that is not there.
        first = FirstUncommitted();
        m_lostFiles = UncommittedFiles();
        m_ownTransaction = false;
        m_batchRows.clear();
        try {
            conn->Rollback();
        } catch (const std::exception &) {
            // The connection is gone, and the transaction with it.
        }
    } else if (m_lostFirst >= 0) {
        first = m_lostFirst;
        if (m_lostUnsure)
            unsureLast = m_lostLast;
    } else {
        // Each row commits on its own: what the loop counted is stored; the
        // row under way may have been stored before the failure (not on DBF
        // tables, whose failed write took its record back).
        m_committedRows = Status().ProcessedCount;
        first = RecordIndex();
        eachRowAlone = !conn->Kind().FailedWriteTakesRecordBack();
    }
    m_savepointOpen = false;
    Status().ProcessedCount = m_committedRows;
    const QString rest = u' ' + QString::number(m_committedRows) + QStringLiteral(" records are stored");
    if (first < 0 || first >= m_scanner->FileCount())
        return rest + u'.';
    if (unsureLast >= first)
        return rest
            + QStringLiteral("; the files from %1 to %2 may be stored too (all or none: the connection broke while "
                             "they were committed); nothing after them is.")
                  .arg(FileText(first), FileText(unsureLast));
    if (eachRowAlone)
        return rest + QStringLiteral("; file %1 may be stored too; nothing after it is.").arg(FileText(first));
    return rest + QStringLiteral("; nothing is stored from file %1 on.").arg(FileText(first));
}

void TLobImporter::AfterConvert()
{
    // Everything reported as processed is stored before the run reports its end.
    FinishTransaction();
    TLobConverter::AfterConvert();
}

void TLobImporter::Cleanup()
{
    if (m_queued) {
        // The run ended with an error outside a file: the rows still on their
        // way get their outcome where the connection allows it.
        try {
            TakeQueuedOutcomes(true);
        } catch (const std::exception &) {
        }
    }
    if (m_direct)
        m_direct->Abandon();
    m_queued = false;
    if (m_ownTransaction) {
        // Keep what was imported.
        m_ownTransaction = false;
        TUniConnection *conn = Connection();
        try {
            conn->Commit();
            m_committedRows += int(m_batchRows.size());
        } catch (const std::exception &) {
            m_lostFiles = UncommittedFiles();
            try {
                conn->Rollback();
            } catch (const std::exception &) {
            }
        }
        m_batchRows.clear();
    }
    m_savepointOpen = false;
    RestoreSqlMode();
    m_direct.reset();
    m_fileBuffer = QByteArray();
    Query().Close();
    m_scanner.reset();
    m_dateParser.reset();
}
