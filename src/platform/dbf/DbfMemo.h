#pragma once
// Memo files of DBF tables: dBase III .dbt (text ended by 0x1A), dBase IV
// .dbt (blocks with a length header) and FoxPro .fpt (big-endian headers
// with a text/binary type).
#include <QByteArray>
#include <QFile>
#include <QString>

namespace dbf {

enum class MemoKind { DBase3, DBase4, FoxPro };

class MemoFile {
public:
    // Opens an existing memo file.
    MemoFile(const QString &path, MemoKind kind, bool readOnly);
    // Writes a new, empty memo file.
    static void create(const QString &path, MemoKind kind, const QString &tableBaseName);

    MemoKind kind() const { return m_kind; }
    quint32 blockSize() const { return m_blockSize; }

    // Content of the memo starting at block; *binary tells a FoxPro picture /
    // object block (type other than 1). Block 0 is "no memo".
    QByteArray read(quint32 block, bool *binary = nullptr);
    // Why this file cannot hold data (empty when it can).
    QString refusal(const QByteArray &data) const;
    // Stores data and returns its first block. The blocks of oldBlock are
    // reused when the new content fits into them.
    quint32 write(const QByteArray &data, bool binary, quint32 oldBlock);

private:
    quint32 blocksFor(qint64 bytes) const { return quint32((bytes + m_blockSize - 1) / m_blockSize); }
    QByteArray readContent(quint32 block, quint32 length, qint64 fileSize);
    qint64 storedSize(quint32 block);
    quint32 nextFreeBlock();
    void setNextFreeBlock(quint32 block);
    void seekOrFail(qint64 pos);
    void writeOrFail(const QByteArray &bytes);
    void writeOrFail(const QByteArray &head, const QByteArray &data, const QByteArray &tail);
    [[noreturn]] void fail(const QString &message) const;

    QString m_path;
    QFile m_file;
    MemoKind m_kind;
    quint32 m_blockSize = 512;
};

}
