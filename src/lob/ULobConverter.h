#pragma once
// Base of the LOB converters (importer, exporter, merger): owns the one
// query of a run and keeps a copy of the running task for the user; the
// runs over a select's rows (exporter, merger) share TLobSelectConverter.
#include "lob/UIterativeConverter.h"

#include <memory>

class TUniConnection;
class TUniQuery;
class TTaskSession;

class TLobConverter : public TIterativeConverter {
public:
    // The query runs on the given connection; raises "No database connection"
    // without one.
    explicit TLobConverter(TUniConnection *connection);
    ~TLobConverter() override;

    TUniQuery &Query() { return *m_query; }
    int RecordIndex() const { return m_recordIndex; }
    TTaskSession *Session() const { return m_session; }

    // Interactive mode only: writes the task's section into
    // <AppData>/Quorvane/recent.<ext> and logs it at debug level.
    void SaveRecentSession();

protected:
    int GetRecordNo() const override { return m_recordIndex + 1; }
    void SetRecordIndex(int index) { m_recordIndex = index; }
    void SetSession(TTaskSession *session) { m_session = session; }
    TUniConnection *Connection() const;
    // Moves the query to the next row as the next item. A row the database
    // cannot deliver leaves no later row within reach: the run stops there,
    // naming it. A row that is too large to hold (out of memory while its
    // values are taken over) fails alone: see RowReadError.
    void FetchNextRow();
    // The stop line's reason for a row the client library could not take into
    // memory (the rows after it are lost with it).
    static QString OutOfMemoryRow(int serial, const QString &message);
    // Why the current row could not be taken over; empty when it was.
    const QString &RowReadError() const { return m_rowReadError; }
    // True once the database ended the query with an error of the statement
    // (after some rows or after the last one), not of the connection.
    bool QueryFailed() const { return m_queryFailed; }
    void ForgetQueryFailure() { m_queryFailed = false; }

private:
    std::unique_ptr<TUniQuery> m_query;
    int m_recordIndex = 0;
    TTaskSession *m_session = nullptr;
    QString m_rowReadError;
    bool m_queryFailed = false;
};

// A run over the rows of a select. The select is read to its end: its count
// ran as a statement of its own, and a row committed in between would
// otherwise push the last one out.
class TLobSelectConverter : public TLobConverter {
public:
    using TLobConverter::TLobConverter;

protected:
    bool IsTotalReached() const override { return false; }
};
