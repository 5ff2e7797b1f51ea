#pragma once
// One DBF file (with its .dbt / .fpt memo file) read and written in place.
// Values cross this class as QVariant: invalid = NULL, qlonglong, double,
// QString (text) or QByteArray (binary memo content).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>
#include <memory>
#include <vector>

namespace dbf {

// Layouts written for new tables; reading takes whatever the file says.
enum class Format { DBase3, DBase4, FoxPro2, VisualFoxPro };

// "dfdBaseIII", "dfFoxPro2", ... (the logon option's DBFFormat) to a layout.
Format formatFromOption(const QString &option);
QString formatName(Format f);

struct FieldDef {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int offset = 0;         // byte offset in the record (after the deletion flag byte)
    quint8 flags = 0;       // Visual FoxPro field flags
    int nullBit = -1;       // bit in _NullFlags when the field is nullable
    bool system = false;    // hidden system column (_NullFlags)
    bool raw = false;       // shown as its bytes, never written (dBase 7 binary numbers and time stamps)
    qint64 descriptor = -1; // Visual FoxPro autoincrement: where its descriptor starts in the file
};

// A column of a table to create: type letter, width and decimals already decided.
struct FieldSpec {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

class MemoFile;
class CodePage;
class FileLock;
class RecordIndex;

class DbfTable {
public:
    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // Opens an existing table for reading and writing (read-only when the
    // file cannot be written).
    static std::unique_ptr<DbfTable> open(const QString &path);
    // Writes a new table file (and its memo file when a field needs one).
    // Fails when the file exists.
    static void create(const QString &path, Format format, const QList<FieldSpec> &fields);

    QString path() const { return m_path; }
    // The table's own memo file (empty when it is missing).
    QString memoPath() const;
    bool hasMemoFields() const;
    quint8 version() const { return m_version; }
    bool isFoxPro() const;
    bool isVisualFoxPro() const;

    // Visible (non-system) columns.
    int columnCount() const { return int(m_columns.size()); }
    const FieldDef &column(int i) const { return m_fields[m_columns[i]]; }
    // The type text declared to SQLite for a column ("VARCHAR(10)", "MEMO", ...).
    QString declaredType(int i) const;
    bool isMemoColumn(int i) const;

    // Re-reads the record count from the header (other writers may have appended).
    quint32 refresh();
    quint32 recordCount() const { return m_recordCount; }
    int recordLength() const { return m_recordLength; }

    // Reads record recno (1-based) into rec; false past the end.
    bool readRecord(quint32 recno, QByteArray &rec);
    // Reads up to count records starting at recno into buf (contiguous).
    int readRecords(quint32 recno, int count, QByteArray &buf);
    static bool isDeleted(const char *rec) { return rec[0] == '*'; }

    QVariant value(const char *rec, int column);
    // For scans that look for one text in a character column: the bytes the
    // text is stored as (false when it cannot be stored, then no shortcut),
    // and whether a record holds exactly those bytes.
    bool storedText(int column, const QString &text, QByteArray *bytes) const;
    bool holdsText(const char *rec, int column, const QByteArray &bytes) const;
    // Puts a value into the record buffer; memo content is written to the
    // memo file at once (reusing the old blocks when the new content fits).
    void setValue(QByteArray &rec, int column, const QVariant &v);

    // Several values of one record: all are checked (and memo content
    // encoded) before anything is written to the memo file.
    void setValues(QByteArray &rec, const QList<QPair<int, QVariant>> &values);

    QByteArray blankRecord() const;
    // Appends rec as a new record; the table numbers its autoincrement fields.
    quint32 appendRecord(const QByteArray &rec);
    void writeRecord(quint32 recno, const QByteArray &rec);
    void deleteRecord(quint32 recno);

    // The records that may hold exactly the bytes in a character column (the
    // caller checks each one), from an index kept for the run.
    std::vector<quint32> recordsHolding(int column, const QByteArray &bytes);

    // Refuses writing when another program's index file would go stale.
    void checkWritable() const;

    // One change of the table: a record with its memos and the header count.
    // While it lasts, our other writers of the table (other runs, other
    // connections) wait for it; on entry it re-reads the header, which they
    // may have changed, and refuses a table whose record count disagrees with
    // the file's length. Nests; the record and memo writes open one themselves.
    class WriteScope {
    public:
        explicit WriteScope(DbfTable &table) : m_table(table) { m_table.beginWrite(); }
        ~WriteScope() { m_table.endWrite(); }
        WriteScope(const WriteScope &) = delete;
        WriteScope &operator=(const WriteScope &) = delete;

    private:
        DbfTable &m_table;
    };

    // The largest value a memo read may return (the connection's limit).
    void setValueLimit(qint64 bytes);

    // Deletes the table file and its memo file, under the writers' lock;
    // refuses (deleting nothing) when the path names another file than the
    // one this object opened. checkDroppable: the same checks alone.
    void removeFiles();
    void checkDroppable();

private:
    struct PendingMemo {
        int column = -1;
        bool null = false;
        bool binary = false;
        QByteArray data;
    };
    PendingMemo prepareMemo(int column, const QVariant &v);
    QVariant memoValue(const QByteArray &data, bool binary, const FieldDef &f, bool foxProMemo) const;
    void storeMemo(QByteArray &rec, const PendingMemo &m);
    void checkMemosWritable(const QByteArray &rec, const QList<PendingMemo> &memos);

    DbfTable() = default;
    void dropFiles(bool remove);
    void beginWrite();
    void endWrite();
    void checkRecordCount();
    bool countWholeRecords(quint32 stated, quint32 present, qint64 size);
    void fillAutoIncrement(QByteArray &rec);
    void checkAutoIncrement(const QByteArray &before, const QByteArray &after) const;
    bool memoBlocksShared(quint32 first, qint64 count);
    quint32 highestMemoBlock();
    QString busyMessage() const;
    QString replacedMessage(const QString &file) const;
    std::unique_ptr<FileLock> readLock();
    void readHeader();
    QString ownMemoName(const QString &ext) const;
    void writeHeaderCount();
    QString decode(QByteArrayView bytes) const;
    // false when the code page cannot read the bytes as text.
    bool decodeExactly(QByteArrayView bytes, QString *text) const;
    QByteArray encode(const QString &text, const FieldDef &f) const;
    bool isNull(const char *rec, const FieldDef &f) const;
    void setNull(QByteArray &rec, const FieldDef &f, bool null) const;
    quint32 memoBlock(const char *rec, const FieldDef &f) const;
    void setMemoBlock(QByteArray &rec, const FieldDef &f, quint32 block) const;
    MemoFile &memo();
    QString fileName() const; // for messages
    [[noreturn]] void fail(const QString &message) const;

    QString m_path;
    QFile m_file;
    bool m_readOnly = false;
    quint8 m_version = 0;
    quint8 m_tableFlags = 0;
    quint8 m_languageDriver = 0;
    quint32 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    QList<FieldDef> m_fields;
    QList<int> m_columns;
    int m_nullFlagsField = -1;
    std::unique_ptr<CodePage> m_codePage;
    std::unique_ptr<MemoFile> m_memo;
    QString m_indexFile;
    bool m_dbase7 = false;
    QString m_unwritableField;
    QString m_narrowField; // a field too narrow for its values: no writes
    qint64 m_valueLimit = 0xFFFFFFF0LL;
    int m_writeDepth = 0;
    // What a run asks again and again (memo blocks in use, rows by name),
    // valid while the file is as it was after our last write or scan.
    struct FileStamp {
        qint64 size = -1, mtime = 0, ctime = 0;
        quint64 device = 0, inode = 0; // of the file the path names
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp stamp() const;
    RecordIndex &recordIndex();
    void indexRecords(RecordIndex &index);
    void noteWritten(quint32 recno, const QByteArray &rec);
    std::unique_ptr<RecordIndex> m_index;
    FileStamp m_indexStamp;
    std::unique_ptr<FileLock> m_tableLock;
    std::unique_ptr<FileLock> m_memoLock;
};

}
