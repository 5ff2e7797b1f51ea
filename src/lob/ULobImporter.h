#pragma once
// Imports the files of a folder into a table's LOB column, one row per file:
// an INSERT of a new row, or an UPDATE of the row whose name column matches
// the file's name. The name becomes text, an integer or a date according to
// the name column's type; a second column may receive the file's folder.
//
// Rows are committed in batches (by row count and by time), at Stop and at
// the end of the run. Where a failed statement spoils the whole transaction
// (PostgreSQL), each file runs inside a savepoint so that one failing file
// never takes the others with it.
#include "lob/ULobConverter.h"
#include "lob/ULobDirectStatement.h"
#include "platform/dac/DacFieldTypes.h"

#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TDBHelper;
class TMysqlStrictMode;
class TDateFormatParser;
class TFolderScanner;
class TLobImportSession;
class TUniParam;

class TLobImporter : public TLobConverter {
public:
    explicit TLobImporter(TUniConnection *connection);
    ~TLobImporter() override;

    TLobImportSession *ImportSession() const { return m_importSession; }
    void SetImportSession(TLobImportSession *session) { m_importSession = session; }
    // The dialect that quotes names; when not set, that of the connection's database type.
    void SetDBHelper(const TDBHelper *helper) { m_helper = helper; }

    TFieldType LobFieldType() const { return m_lobFieldType; }
    TFieldType NameFieldType() const { return m_nameFieldType; }
    const QString &DateFormat() const { return m_dateFormat; }
    TFolderScanner *Scanner() const { return m_scanner.get(); }

    // A batch is committed after this many rows or this much time, whichever comes first.
    int CommitRowCount = 10000;
    int CommitIntervalMs = 1000;

    // What the open transaction holds, for a run that ends in a fatal error:
    // the rows committed so far, and the files of the batch that a failed
    // commit or a lost connection takes back with it (stored or still on
    // their way to the server; in scan order).
    int CommittedRows() const { return m_committedRows; }
    QStringList UncommittedFiles() const;

    QString BuildInsertSQL() const;
    QString BuildUpdateSQL() const;
    // The folder column takes part when it is set and is not the name column.
    bool HasFolderColumn() const;
    // Whether two settings name one column of the table, as the database
    // reads names: "Name" and name are one column where it ignores case.
    bool SameColumn(const QString &a, const QString &b) const;

protected:
    void Init() override;
    void BeforeConvert() override;
    void AfterConvert() override;
    void Cleanup() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    void CountTotal() override;
    QString SettleAfterFatal() override;

    void ScanFiles();
    void PrepareSQL();
    void ReadFieldTypes();
    void ImportFile(const QString &path, int index = -1);

    QString QuoteName(const QString &name) const;
    QString QualifiedTableName() const;

private:
    void CheckSettings() const;
    // The LOB column must be neither the name column nor the folder column.
    void CheckColumnRoles() const;
    // MySQL/MariaDB in a non-strict sql_mode cut a too-long name or value to
    // fit with only a warning: the run adds strictness so such a file fails,
    // and Cleanup gives the session its mode back.
    void MakeMysqlStrict();
    void RestoreSqlMode();
    // MySQL/MariaDB: whether the table's engine keeps transactions (MyISAM,
    // Aria and MEMORY keep each row at once, so a batch cannot be taken back).
    void ReadTableTransactions();
    // The most bytes one statement may carry to the server (PostgreSQL's
    // message limit, MySQL's max_allowed_packet; -1: none known). A larger
    // file is refused before it is read: sent, it would end the connection.
    void ReadValueLimit();
    // The value as it goes (text as UTF-8; to DBF's SQLite as UTF-16) over the limit.
    void CheckBoundSize(const QString &path, qint64 size, const TUniParam &lob, qint64 otherBytes) const;
    // Before the file is read: the least it can give is over the limit.
    void CheckFileSize(const QString &path, qint64 size, qint64 otherBytes) const;
    // sent: the value's bytes in the statement, once converted.
    void CheckSentSize(const QString &path, qint64 size, qint64 sent, qint64 otherBytes) const;
    [[noreturn]] void RefuseTooLarge(const QString &path, qint64 size, qint64 sent = -1) const;
    // The key value of a file: qint64 for number columns, QDateTime for date
    // columns, QString otherwise. Raises the file's error.
    QVariant NameValue(const QString &path);
    // The text the file's name gives before it is read as a number or a date.
    QString NameText(const QString &path) const;
    // Update runs: a file whose name another file of this run already used,
    // or whose name selects more than one row, fails before its statement
    // runs (one row would hold either file, or rows that are not its own the
    // file). A name counts as used once a file got past these checks, stored
    // or not, so that which file fails does not hang on the order in which
    // the database answers.
    void PrepareNameChecks();
    void CheckName(int index, const QVariant &name);
    void RememberName(int index, const QVariant &name);
    // The name as the statement binds it, the same text for the same value.
    QString NameKey(const QVariant &name) const;
    // Case, accents and trailing blanks dropped: names a column may take as equal.
    static QString LooseNameKey(const QString &text);
    void BindName(TUniParam &param, const QVariant &name) const;
    // A count over the table's rows whose name column equals the names given.
    qint64 CountRowsNamed(const QList<QVariant> &names);
    QString BuildSQL(bool update, const QString &nameParam, const QString &lobParam, const QString &folderParam) const;
    void ImportFileDirect(const QString &path, int index);
    // One file, its errors counted and reported; late: the record's progress was already reported.
    void ImportRecord(int index, bool late);
    QString ItemText(const QString &path, const QString &message) const;
    // Takes the outcomes of queued rows; with drain, waits for every row sent
    // (resending those taken back with a failing neighbour) until none is left.
    void TakeQueuedOutcomes(bool drain);
    void LateError(int index, const QString &message);
    void TextLobValue(TLobDirectStatement::Param &param) const;
    void StartBatch();
    void CommitBatchWhenDue();
    void CommitBatch();
    void FinishTransaction();
    bool UsesBatches() const;
    // Whether any transaction is open on the connection, the program's or the user's.
    bool TransactionOpen() const;
    // Raises the error as one that ends the run when the connection says no
    // later file can be stored (the link is down, the transaction is gone).
    void RaiseIfConnectionBroken(const std::exception &error) const;
    // The first file the open batch holds or has on its way, else the current one.
    int FirstUncommitted() const;
    // The stop line's account of a file of the folder (one line, control characters escaped).
    QString FileText(int index) const;

    TLobImportSession *m_importSession = nullptr;
    const TDBHelper *m_helper = nullptr;
    std::unique_ptr<TDBHelper> m_ownHelper;
    QString m_qualifiedTable; // the table as every statement of the run names it
    TFieldType m_lobFieldType = ftUnknown;
    TFieldType m_nameFieldType = ftUnknown;
    QString m_dateFormat;
    std::unique_ptr<TFolderScanner> m_scanner;
    std::unique_ptr<TDateFormatParser> m_dateParser;

    // SQLite and PostgreSQL with a binary LOB column: the file's bytes go to
    // the database library from one buffer.
    std::unique_ptr<TLobDirectStatement> m_direct;
    QByteArray m_fileBuffer; // the room of the largest file read so far
    bool m_queued = false;   // rows go through the statement's queue
    bool m_ownTransaction = false;
    bool m_useSavepoints = false;
    bool m_savepointOpen = false;
    int m_rowsInBatch = 0;
    int m_committedRows = 0;
    // Record indices the open transaction holds or has on the way, in the order sent.
    std::vector<int> m_batchRows;
    QStringList m_lostFiles; // after the run: the files a failed last commit took back
    // A failed commit: the first and last file of its batch. When the
    // connection broke during the commit the server may have carried it out,
    // so those files are neither stored nor lost for sure (unsure).
    int m_lostFirst = -1;
    int m_lostLast = -1;
    bool m_lostUnsure = false;
    double m_batchStartTick = 0;
    bool m_batchesInTransaction = false;
    qint64 m_valueLimit = -1;
    QString m_valueLimitText;                 // how the limit reads in a refusal, %1 its bytes
    bool m_limitPerValue = false;             // DBF: SQLite's limit of one value, text as UTF-16
    bool m_checkNames = false;                // an update run: names are remembered and checked
    bool m_checkRowsPerName = false;          // the table holds some name in more than one row
    bool m_checkLooseNames = false;           // two files' names differ only in case, accents or trailing blanks
    QMultiHash<size_t, int> m_usedNames;      // hash of NameKey -> file index
    QMultiHash<size_t, int> m_usedLooseNames; // hash of LooseNameKey -> file index
    std::unique_ptr<TMysqlStrictMode> m_strictMode;
};
