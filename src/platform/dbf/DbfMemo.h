#pragma once
// Memo files of DBF tables: dBase III .dbt (text ended by 0x1A), dBase IV
// .dbt (blocks with a length header) and FoxPro .fpt (big-endian headers
// with a text/binary type).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace dbf {

class FileLock;

enum class MemoKind { DBase3, DBase4, FoxPro };

class MemoFile {
public:
    // Opens an existing memo file.
    MemoFile(const QString &path, MemoKind kind, bool readOnly);
    // Writes a new, empty memo file.
    static void create(const QString &path, MemoKind kind, const QString &tableBaseName);

    MemoKind kind() const { return m_kind; }
    QString path() const { return m_path; }
    // Whether the path still names the file this object has open.
    bool stillAtItsPath() const;
    quint32 blockSize() const { return m_blockSize; }
    // The largest value a read may return (the connection's own limit);
    // a memo that would be longer is refused, not read.
    void setValueLimit(qint64 bytes) { m_valueLimit = bytes; }
    // Takes the file's write lock (see FileLock).
    std::unique_ptr<FileLock> lock(int waitMs, const QString &busyMessage);

    // Content of the memo starting at block; *binary tells a FoxPro picture /
    // object block (type other than 1). Block 0 is "no memo".
    QByteArray read(quint32 block, bool *binary = nullptr);
    // Why this file cannot hold data (empty when it can).
    QString refusal(const QByteArray &data) const;
    // Blocks [first, first + count) that a memo rewritten in place would cover;
    // true when another record points into them.
    using SharedBlocks = std::function<bool(quint32 first, qint64 count)>;
    // The highest block any record of the table points to.
    using LastBlock = std::function<quint32()>;
    // Refuses, before any memo of a record is written, a file that no value
    // may be written to (see write); replaced: the memos the record gives up.
    void checkWritable(const LastBlock &lastBlock, const QList<quint32> &replaced, const SharedBlocks &shared);
    // Stores data and returns its first block. The blocks of oldBlock are
    // reused when the new content fits into them and no other record shares
    // them; new blocks are refused when the file does not hold the memo at
    // the last block whole.
    quint32 write(const QByteArray &data, bool binary, quint32 oldBlock, const SharedBlocks &shared = {},
                  const LastBlock &lastBlock = {});

private:
    qint64 blocksFor(qint64 bytes) const { return (bytes + m_blockSize - 1) / m_blockSize; }
    QByteArray readContent(quint32 block, quint32 length, qint64 fileSize);
    QByteArray readUntilEndMark(quint32 block, const QByteArray &head, qint64 fileSize);
    qint64 endMarkLength(quint32 block, qint64 from, qint64 fileSize);
    qint64 storedSize(quint32 block);
    qint64 nextFreeBlock();
    void checkLastMemo(quint32 last, bool replaced, const SharedBlocks &shared);
    void setNextFreeBlock(quint32 block);
    void seekOrFail(qint64 pos);
    void writeOrFail(qint64 pos, const QByteArray &bytes);
    void writeOrFail(qint64 pos, const QByteArray &head, const QByteArray &data, const QByteArray &tail);
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void damaged(const QString &what) const;

    QString m_path;
    QFile m_file;
    MemoKind m_kind;
    quint32 m_blockSize = 512;
    qint64 m_valueLimit = 0xFFFFFFF0LL;
    // The last memo found whole, and the file's size then.
    quint32 m_checkedLast = 0;
    qint64 m_checkedSize = -1;
};

}
