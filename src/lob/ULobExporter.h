#pragma once
// Writes the LOB value of every row of a table or query to a file of its own.
// Reads the select forward only, one row at a time, so memory stays bounded
// by the largest single value where the driver streams (SQLite, PostgreSQL;
// the MySQL client library keeps the whole result).
#include "lob/UDatabaseFiles.h"
#include "lob/ULobConverter.h"
#include "lob/ULobExportedFiles.h"
#include "platform/dac/DacFieldTypes.h"
#include "platform/dac/UniReadOnlyGuard.h"

#include <QString>
#include <QStringList>
#include <memory>

class TLobExportSession;
class TUniField;
class TUniQuery;
class TUniConnection;
class TDBHelper;
class TSqliteLobReader;

class TLobExporter : public TLobSelectConverter {
public:
    explicit TLobExporter(TUniConnection *connection);
    ~TLobExporter() override;

    TLobExportSession *ExportSession() const { return m_exportSession; }
    void SetExportSession(TLobExportSession *session) { m_exportSession = session; }

    TUniField *LobFieldObj = nullptr;
    TUniField *NameFieldObj = nullptr;
    TUniField *ExtFieldObj = nullptr;
    TUniField *SubFieldObj = nullptr;

    void Init() override;
    void Cleanup() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    void CountTotal() override;
    QString SettleAfterFatal() override;

    void SetQueryOptions();
    void OpenQuery();
    void CloseQuery();
    void FindFields();
    void ExportRecord();
    // parent/name with every missing folder along it created.
    QString MakeSubFolder(const QString &parent, const QString &name);
    int GetSerialNo() const { return RecordIndex() + 1; }

    // The open query's record count (a separate count statement); -1 when
    // it cannot be counted, so the run reads to the end of the select.
    static int CountOpenQuery(TUniQuery &query);
    // The SQL dialect of the connection (names quoted and tables qualified
    // the way its database wants them; through ODBC, the data source's).
    static std::unique_ptr<TDBHelper> DialectOf(TUniConnection *connection);

    // Through SQLite's ODBC driver: the built select that also gives each
    // text value's stored size (empty elsewhere), and the check that fails a
    // value which came out of the driver another size, saying what is not done.
    static QString WithStoredTextSize(TUniConnection *connection, const QString &builtSql, const QString &quotedLob);
    static void CheckWholeText(const TUniField &value, const TUniField *storedTextBytes, const QString &notDone);

    // True while the run reads a SQLite table's LOB column in pieces.
    bool ReadsInPieces() const { return m_reader != nullptr; }

private:
    // A SQLite select built from the table: the rows give the rowid and the
    // value's type in place of the value, which is read in pieces.
    bool OpenSqliteByRowid(const QString &builtSql, const TDBHelper &dialect);
    std::optional<TFileIdentity> SaveSqliteValue(const QString &path);

    // Runs the export's select on a connection that refuses every change.
    void ExecuteReading();
    // One cause, one message: a target folder that every row would fail in
    // stops the run before the first row. With sub-folders it is created.
    void PrepareTargetFolder(bool create) const;
    // After the query failed: removes the files (and empty sub-folders) this
    // run made; the end of the run's stop line.
    QString TakeBackWrittenFiles();
    // Raises, naming both rows, when an earlier row of this run wrote path.
    void CheckNotWrittenBefore(const QString &path, int first) const;

    TLobExportSession *m_exportSession = nullptr;
    std::unique_ptr<TSqliteLobReader> m_reader;
    bool m_checksTextSize = false;
    // The run built the select from the table: the task keeps none, so a
    // task saved after the run still names its table, not this one select.
    bool m_builtQuery = false;
    TUniField *m_storedTextBytes = nullptr;
    TReadOnlyGuard m_readOnly;
    TExportedFiles m_written;
    QStringList m_createdFolders;
    TDatabaseFiles m_databaseFiles{nullptr};
};
