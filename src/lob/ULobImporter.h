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

#include <QString>
#include <QVariant>
#include <memory>

class TDBHelper;
class TDateFormatParser;
class TFolderScanner;
class TLobImportSession;

class TLobImporter : public TLobConverter {
public:
    explicit TLobImporter(TUniConnection *connection = nullptr);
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

    QString BuildInsertSQL() const;
    QString BuildUpdateSQL() const;
    // The folder column takes part when it is set and is not the name column.
    bool HasFolderColumn() const;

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
    void ImportFile(const QString &path);

    QString QuoteName(const QString &name) const;
    QString QualifiedTableName() const;

private:
    void CheckSettings() const;
    // The key value of a file: qint64 for number columns, QDateTime for date
    // columns, QString otherwise. Raises the file's error.
    QVariant NameValue(const QString &path);
    QString BuildSQL(bool update, const QString &nameParam, const QString &lobParam, const QString &folderParam) const;
    void ImportFileDirect(const QString &path);
    void TextLobValue(TLobDirectStatement::Param &param) const;
    void StartBatch();
    void CommitBatchWhenDue();
    void FinishTransaction();
    bool UsesBatches() const;
    // Commits the open batch, whose last file is lastIndex. A failure ends the run.
    void CommitBatch(int lastIndex);
    // The stop line's account of a file of the folder (one line, control characters escaped).
    QString FileText(int index) const;
    // Raises the error as one that ends the run when the connection says no
    // later file can be stored (the link is down, the transaction is gone).
    void RaiseIfConnectionBroken(const std::exception &error) const;

    TLobImportSession *m_importSession = nullptr;
    const TDBHelper *m_helper = nullptr;
    std::unique_ptr<TDBHelper> m_ownHelper;
    TFieldType m_lobFieldType = ftUnknown;
    TFieldType m_nameFieldType = ftUnknown;
    QString m_dateFormat;
    std::unique_ptr<TFolderScanner> m_scanner;
    std::unique_ptr<TDateFormatParser> m_dateParser;

    // SQLite and PostgreSQL with a binary LOB column: the file's bytes go to
    // the database library from one buffer.
    std::unique_ptr<TLobDirectStatement> m_direct;
    bool m_ownTransaction = false;
    bool m_useSavepoints = false;
    bool m_savepointOpen = false;
    int m_rowsInBatch = 0;
    double m_batchStartTick = 0;
    // What is really stored: rows of committed batches, and where the open
    // batch began (a batch the database loses takes all its rows with it).
    int m_committedRows = 0;
    int m_batchStoredRows = 0;
    int m_batchFirstIndex = 0;
    // A commit that failed on a server: it may have been carried out before
    // the connection broke, so its files are neither stored nor lost for sure.
    int m_unsureCommitLast = -1;
};
