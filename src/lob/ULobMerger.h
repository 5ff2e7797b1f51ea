#pragma once
// Appends the non-null LOB values of a table's rows, optionally filtered, to
// one file: value, CR LF, value, CR LF, ... in the select's row order.
#include "lob/ULobConverter.h"
#include "platform/dac/UniReadOnlyGuard.h"

#include "platform/UWholeFileWriter.h"

#include <QString>
#include <memory>

class TSqliteLobReader;
class TUniField;

class TLobMerger : public TLobSelectConverter {
public:
    explicit TLobMerger(TUniConnection *connection);
    ~TLobMerger() override;

    void SetSchema(const QString &v) { Schema = v; }
    void SetTable(const QString &v) { Table = v; }
    void SetWhere(const QString &v) { Where = v; }
    void SetLobField(const QString &v) { LobField = v; }
    void SetTargetFile(const QString &v) { TargetFile = v; }

    void Init() override;
    // The merged file takes the target's name only here, once every value is
    // written (a stopped run too); a run that fails leaves no merged file and
    // an older file of that name as it was.
    void AfterConvert() override;
    void Cleanup() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    void CountTotal() override;
    QString SettleAfterFatal() override;

    // The select the merge runs, names quoted by the current dictionary.
    QString BuildSelectText() const;
    // The condition part: "" / " where <Where>" / " <Where>" when it already
    // begins with the letters "where".
    static QString WherePart(const QString &where);

    void OpenSource();
    void CloseSource();
    void AppendRecordLob();

    QString Schema;
    QString Table;
    QString Where;
    QString LobField;
    QString TargetFile;
    std::unique_ptr<TWholeFileWriter> TargetStream;

private:
    // A SQLite table: the select giving each row's rowid and type, and the
    // reader that copies the value in pieces; empty when the table is not one.
    QString PiecesSelectText(const QString &sql);
    std::unique_ptr<TSqliteLobReader> m_reader;
    // Through SQLite's ODBC driver: each text value's stored size.
    const TUniField *m_storedTextBytes = nullptr;
    // The select runs on a connection that refuses every change.
    TReadOnlyGuard m_readOnly;
};
