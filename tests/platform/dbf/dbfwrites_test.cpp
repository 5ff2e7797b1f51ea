// Writes into DBF tables that other programs left damaged, and into tables
// that two runs write at once: the built program imports, and the files and
// the other rows' values are read back from outside.
#include "support/CmdLineRun.h"
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtEndian>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using dbf::Format;
using dbftest::Conn;

namespace {

QString fileIn(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

QString memoName(Format f)
{
    return f == Format::FoxPro2 || f == Format::VisualFoxPro ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt");
}

// Text memos of several blocks in every layout (no byte that ends a dBase III memo).
QByteArray memoText(int i)
{
    QByteArray b(40 + (i * 397) % 1500, 'a');
    for (int k = 0; k < b.size(); ++k)
        b[k] = char('a' + (k * 7 + i) % 26);
    return b;
}

// Table t (NAME, M) with rows r1 .. rn and their memos; returns the memos by name.
QMap<QString, QByteArray> makeTable(const QString &dir, Format format, int rows)
{
    QMap<QString, QByteArray> memos;
    Conn c(dir, format);
    c.exec(QStringLiteral("create table t (NAME Varchar(20), M Memo)"));
    for (int i = 1; i <= rows; ++i) {
        const QString name = QStringLiteral("r%1").arg(i);
        memos[name] = memoText(i);
        c.exec(QStringLiteral("insert into t values (?, ?)"), {name, QString::fromLatin1(memoText(i))});
    }
    return memos;
}

// NAME -> memo bytes of every row, as the engine reads them.
QMap<QString, QByteArray> readMemos(const QString &dir)
{
    QMap<QString, QByteArray> out;
    Conn c(dir, Format::DBase4);
    for (const QVariantList &row : c.query(QStringLiteral("select NAME, M from t")))
        out[row[0].toString()] =
            row[1].typeId() == QMetaType::QString ? row[1].toString().toLatin1() : row[1].toByteArray();
    return out;
}

QStringList dbfLogon(const QString &dir)
{
    return {QStringLiteral("source_db_type=DBF"), QStringLiteral("dbf_database=") + dir,
            QStringLiteral("dbf_format=dfFoxPro2")};
}

QString importTask(const QString &work, const QString &folder, bool update)
{
    return cmdline::writeTask(work, QStringLiteral("imp"), QStringLiteral("ilt"), {}, QStringLiteral("Import"),
                              {{QStringLiteral("Table"), QStringLiteral("t")},
                               {QStringLiteral("LobField"), QStringLiteral("M")},
                               {QStringLiteral("NameField"), QStringLiteral("NAME")},
                               {QStringLiteral("LoadFolder"), folder},
                               {QStringLiteral("ImportType"), update ? QStringLiteral("1") : QStringLiteral("0")}});
}

struct ImportRun {
    int exitCode = -1;
    QStringList lines;
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// Imports every file of folder into t of the tables in db (insert, or update by NAME).
ImportRun runImport(const QString &db, const QString &folder, bool update = false)
{
    const QString work = testenv::makeTempDir(QStringLiteral("dbfimp"));
    const QString log = fileIn(work, QStringLiteral("run.log"));
    const cmdline::RunResult r = cmdline::runTask(dbfLogon(db), importTask(work, folder, update), log);
    return {r.crashed ? -1 : r.exitCode, cmdline::logLines(log)};
}

QString oneFileFolder(const QString &name, const QByteArray &content)
{
    const QString folder = testenv::makeTempDir(QStringLiteral("dbffiles"));
    dbftest::writeFile(fileIn(folder, name), content);
    return folder;
}

void setU32(QByteArray &bytes, int pos, quint32 value, bool bigEndian)
{
    if (bigEndian)
        qToBigEndian<quint32>(value, bytes.data() + pos);
    else
        qToLittleEndian<quint32>(value, bytes.data() + pos);
}

// Table t (NAME C(20), M memo of 10 characters): where record recno keeps its memo pointer.
int memoPointerPos(int recno)
{
    const int headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 20 + 10;
    return headerLength + (recno - 1) * recordLength + 21;
}

} // namespace

// A memo header whose next free block lies inside the header or past the end
// of the file is damage: an import refuses to write (naming it), both files
// stay as they were, and every row still reads. A header that lags behind the
// data, or runs a block ahead of it, is written to as before.
TEST(DbfWrites, DamagedNextFreeBlockIsRefused)
{
    struct Case {
        Format format;
        qint64 nextFree;     // < 0: that many blocks past the end of the file
        const char *refusal; // nullptr: the import succeeds
    };
    const QList<Case> cases = {
        {Format::FoxPro2, 0xFFFFFFFFLL, "past its end"},
        {Format::DBase3, 0xFFFFFFFFLL, "past its end"},
        {Format::DBase4, 0xFFFFFFFFLL, "past its end"},
        {Format::DBase4, -5000, "past its end"},
        {Format::FoxPro2, 1, "inside its header"},
        {Format::DBase3, 0, "inside its header"},
        {Format::FoxPro2, 8, nullptr},
        {Format::DBase3, -1, nullptr},
    };
    const QByteArray content(100, 'n');
    const QString folder = oneFileFolder(QStringLiteral("new.txt"), content);
    for (const Case &k : cases) {
        SCOPED_TRACE(dbf::formatName(k.format).toStdString() + " next free " + std::to_string(k.nextFree));
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfnext"));
        const QMap<QString, QByteArray> memos = makeTable(dir, k.format, 3);
        const QString memoPath = fileIn(dir, memoName(k.format)), dbfPath = fileIn(dir, QStringLiteral("t.dbf"));
        QByteArray memo = dbftest::readFile(memoPath);
        const qint64 blockSize = k.format == Format::FoxPro2 ? 64 : 512;
        const qint64 byEnd = (memo.size() + blockSize - 1) / blockSize;
        const qint64 nextFree = k.nextFree < 0 ? byEnd - k.nextFree : k.nextFree;
        setU32(memo, 0, quint32(nextFree), k.format == Format::FoxPro2);
        dbftest::writeFile(memoPath, memo);
        const QByteArray dbfBefore = dbftest::readFile(dbfPath);

        const ImportRun r = runImport(dir, folder);
        if (k.refusal) {
            EXPECT_EQ(r.exitCode, 2) << r.text().toStdString();
            const QString expected = QStringLiteral("The memo file %1 is damaged: its next free block %2 lies %3.")
                                         .arg(QDir::toNativeSeparators(memoPath))
                                         .arg(nextFree)
                                         .arg(QLatin1String(k.refusal));
            EXPECT_TRUE(r.text().contains(expected)) << r.text().toStdString();
            EXPECT_EQ(QFileInfo(memoPath).size(), memo.size());
            EXPECT_EQ(dbftest::readFile(memoPath), memo);
            EXPECT_EQ(dbftest::readFile(dbfPath), dbfBefore);
            EXPECT_EQ(readMemos(dir), memos);
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
            QMap<QString, QByteArray> expected = memos;
            expected[QStringLiteral("new")] = content;
            EXPECT_EQ(readMemos(dir), expected);
            EXPECT_LE(QFileInfo(memoPath).size(), memo.size() + 2 * blockSize + content.size());
        }
    }
}

// A memo file cut short (or an older copy of it) while records still point
// to memos it no longer holds whole: new blocks there would become those
// records' values (zeros, or the next memo up to its end mark). A write that
// needs new blocks is refused as damage and both files stay as they were.
TEST(DbfWrites, TruncatedMemoFileIsNotWrittenBehind)
{
    struct Case {
        const char *what;
        Format format;
        int cutAtRecord;    // the memo file ends where this record's memo starts ...
        int cutInto;        // ... plus these bytes of it
        bool headerFollows; // the header's next free block is lowered to the cut
        const char *message;
    };
    const QList<Case> cases = {
        {"last two memos gone", Format::DBase3, 2, 0, false, "starts at its block"},
        {"last two memos gone", Format::FoxPro2, 2, 0, false, "starts at its block"},
        {"older copy, header agrees", Format::DBase4, 3, 0, true, "starts at its block"},
        {"last memo cut", Format::DBase3, 3, 100, false, "runs past its end"},
        {"last memo cut", Format::DBase4, 3, 100, false, "runs past its end"},
        {"last memo cut", Format::FoxPro2, 3, 100, false, "runs past its end"},
        {"cut inside the header", Format::FoxPro2, 1, -400, false, "starts at its block"},
    };
    const QString folder = oneFileFolder(QStringLiteral("new.txt"), QByteArray(100, 'n'));
    for (const Case &k : cases) {
        SCOPED_TRACE(dbf::formatName(k.format).toStdString() + ": " + k.what);
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfcut"));
        makeTable(dir, k.format, 3);
        const QString memoPath = fileIn(dir, memoName(k.format)), dbfPath = fileIn(dir, QStringLiteral("t.dbf"));
        const QByteArray table = dbftest::readFile(dbfPath);
        const qint64 blockSize = k.format == Format::FoxPro2 ? 64 : 512;
        const qint64 block = table.mid(memoPointerPos(k.cutAtRecord), 10).trimmed().toLongLong();
        QByteArray memo = dbftest::readFile(memoPath).left(block * blockSize + k.cutInto);
        if (k.headerFollows)
            setU32(memo, 0, quint32(block), k.format == Format::FoxPro2);
        dbftest::writeFile(memoPath, memo);

        const ImportRun r = runImport(dir, folder);
        EXPECT_EQ(r.exitCode, 2) << r.text().toStdString();
        const QString expected =
            QStringLiteral("The memo file %1 is damaged: ").arg(QDir::toNativeSeparators(memoPath));
        EXPECT_TRUE(r.text().contains(expected + QLatin1String("its last memo"))
                    || r.text().contains(expected + QLatin1String("a record's memo")))
            << r.text().toStdString();
        EXPECT_TRUE(r.text().contains(QLatin1String(k.message))) << r.text().toStdString();
        EXPECT_EQ(dbftest::readFile(memoPath), memo);
        EXPECT_EQ(dbftest::readFile(dbfPath), table);
    }
}

// A row with two memos, the first of which fits into its blocks: a memo file
// that refuses the second refuses the row before the first is rewritten, so
// the failed statement leaves both files as they were.
TEST(DbfWrites, DamagedMemoFileRefusesTheWholeRow)
{
    struct Case {
        const char *what;
        Format format;
    };
    const QList<Case> cases = {{"last memo cut", Format::DBase4},
                               {"last memo cut", Format::FoxPro2},
                               {"next free block past the end", Format::FoxPro2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(dbf::formatName(k.format).toStdString() + ": " + k.what);
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfrow"));
        {
            Conn c(dir, k.format);
            c.exec(QStringLiteral("create table t (NAME Varchar(20), M Memo, M2 Memo)"));
            for (int i = 1; i <= 3; ++i)
                c.exec(QStringLiteral("insert into t values (?, ?, ?)"),
                       {QStringLiteral("r%1").arg(i), QString(300 * i, QLatin1Char('x')), QStringLiteral("second")});
        }
        const QString memoPath = fileIn(dir, memoName(k.format)), dbfPath = fileIn(dir, QStringLiteral("t.dbf"));
        QByteArray memo = dbftest::readFile(memoPath);
        if (QLatin1String(k.what) == QLatin1String("last memo cut"))
            memo.chop(memo.size() - memo.lastIndexOf("second") - 3);
        else
            setU32(memo, 0, 0xFFFFFF00u, true);
        dbftest::writeFile(memoPath, memo);
        const QByteArray table = dbftest::readFile(dbfPath);

        const QString log = fileIn(dir, QStringLiteral("run.log"));
        const cmdline::RunResult r = cmdline::runSql(
            dbfLogon(dir), dir,
            QStringLiteral("update t set M = 'a', M2 = '%1' where NAME = 'r1';").arg(QString(3000, QLatin1Char('L'))),
            log);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(cmdline::logLines(log).join(u'\n').contains(
            QStringLiteral("The memo file %1 is damaged").arg(QDir::toNativeSeparators(memoPath))))
            << cmdline::logLines(log).join(u'\n').toStdString();
        EXPECT_EQ(dbftest::readFile(memoPath), memo);
        EXPECT_EQ(dbftest::readFile(dbfPath), table);
    }
}

// A dBase III memo is read up to its end mark, but never past the end of the
// file nor beyond the largest value the connection can hold: a memo without
// an end mark before either is reported as damaged, as is any memo longer
// than that largest value; the other rows read, and a new value replaces it.
TEST(DbfWrites, MemoReadsStopAtTheFileEndAndTheLargestValue)
{
    struct Case {
        const char *what;
        Format format;
        qint64 fileSize; // the memo file is cut or extended with zeros to this size
        int lengthLimit; // SQLite's length limit of the connection (0: as it is)
        const char *message;
    };
    const QList<Case> cases = {
        {"no end mark before the end of the file", Format::DBase3, 0, 0, "no end mark before the end of the file"},
        {"zeros up to 64 MiB", Format::DBase3, 64 << 20, 1 << 20, "no end mark within 1048576 bytes"},
        {"length beyond the largest value", Format::FoxPro2, 3 << 20, 1 << 20, "larger than the largest value"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfread"));
        const QMap<QString, QByteArray> memos = makeTable(dir, k.format, 2);
        const QString memoPath = fileIn(dir, memoName(k.format));
        const QByteArray table = dbftest::readFile(fileIn(dir, QStringLiteral("t.dbf")));
        const qint64 block = table.mid(memoPointerPos(2), 10).trimmed().toLongLong();
        const qint64 blockSize = k.format == Format::FoxPro2 ? 64 : 512;
        QByteArray memo = dbftest::readFile(memoPath);
        const qint64 sizeMade = memo.size();
        if (k.format == Format::DBase3) {
            // Record 2's memo: three letters, then nothing or zeros.
            memo = memo.left(block * blockSize) + "abc";
        } else {
            setU32(memo, int(block * blockSize) + 4, 2u << 20, true);
        }
        dbftest::writeFile(memoPath, memo);
        if (k.fileSize > 0) {
            ASSERT_TRUE(QFile::resize(memoPath, k.fileSize));
        }

        Conn c(dir, k.format);
        if (k.lengthLimit > 0)
            sqlite3_limit(c.db(), SQLITE_LIMIT_LENGTH, k.lengthLimit);
        QElapsedTimer timer;
        timer.start();
        const QString error = testenv::errorOf([&] { c.query(QStringLiteral("select M from t where NAME = 'r2'")); });
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_TRUE(error.contains(QLatin1String(k.message))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("block %1").arg(block))) << error.toStdString();
        EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'r1'")).toString().toLatin1(),
                  memos[QStringLiteral("r1")]);

        const qint64 sizeBefore = std::max(QFileInfo(memoPath).size(), sizeMade);
        c.exec(QStringLiteral("update t set M = 'new value' where NAME = 'r2'"));
        EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'r2'")).toString(),
                  QStringLiteral("new value"));
        EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'r1'")).toString().toLatin1(),
                  memos[QStringLiteral("r1")]);
        EXPECT_LE(QFileInfo(memoPath).size(), sizeBefore + 2 * blockSize);
    }
}

// A memo pointer into the memo file's header (possible with blocks smaller
// than the header) is damage: reading it fails with a message, and an update
// import writes the new value to a fresh block, never into the header.
TEST(DbfWrites, MemoPointerIntoTheHeaderIsNeverWrittenThrough)
{
    struct Case {
        Format format;
        int blockSize;
        quint32 pointer;
    };
    const QList<Case> cases = {{Format::FoxPro2, 2, 2}, {Format::DBase4, 64, 3}};
    const QString folder = oneFileFolder(QStringLiteral("r2.txt"), QByteArray());
    for (const Case &k : cases) {
        SCOPED_TRACE(dbf::formatName(k.format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfhead"));
        const QMap<QString, QByteArray> memos = makeTable(dir, k.format, 2);
        const QString memoPath = fileIn(dir, memoName(k.format)), dbfPath = fileIn(dir, QStringLiteral("t.dbf"));
        const bool fox = k.format == Format::FoxPro2;
        // Smaller blocks: record 1's memo stays at offset 512 under its new
        // block number; record 2 points into the header.
        QByteArray memo = dbftest::readFile(memoPath);
        setU32(memo, 0, quint32(memo.size() / k.blockSize), fox);
        if (fox)
            qToBigEndian<quint16>(quint16(k.blockSize), memo.data() + 6);
        else
            qToLittleEndian<quint16>(quint16(k.blockSize), memo.data() + 20);
        dbftest::writeFile(memoPath, memo);
        QByteArray table = dbftest::readFile(dbfPath);
        table.replace(memoPointerPos(1), 10, QByteArray::number(512 / k.blockSize).rightJustified(10, ' '));
        table.replace(memoPointerPos(2), 10, QByteArray::number(k.pointer).rightJustified(10, ' '));
        dbftest::writeFile(dbfPath, table);
        {
            Conn c(dir, k.format);
            const QString error =
                testenv::errorOf([&] { c.query(QStringLiteral("select M from t where NAME = 'r2'")); });
            EXPECT_TRUE(error.contains(QLatin1String("inside its header"))) << error.toStdString();
            EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'r1'")).toString().toLatin1(),
                      memos[QStringLiteral("r1")]);
        }

        const ImportRun r = runImport(dir, folder, true);
        EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
        const QByteArray after = dbftest::readFile(memoPath);
        EXPECT_EQ(after.mid(4, 508), memo.mid(4, 508));
        EXPECT_EQ(after.mid(512, memo.size() - 512), memo.mid(512));
        const QMap<QString, QByteArray> read = readMemos(dir);
        EXPECT_EQ(read.value(QStringLiteral("r1")), memos[QStringLiteral("r1")]);
        EXPECT_TRUE(read.contains(QStringLiteral("r2")) && read.value(QStringLiteral("r2")).isEmpty());
    }
}

namespace {
// Starts an import of folder into the tables of db without waiting for it.
std::unique_ptr<QProcess> startImport(const QString &db, const QString &folder, const QString &log)
{
    const QString work = testenv::makeTempDir(QStringLiteral("dbfpar"));
    auto p = std::make_unique<QProcess>();
    p->setProgram(QStringLiteral(QV_BINARY));
    p->setArguments(dbfLogon(db) << QStringLiteral("task=") + importTask(work, folder, false)
                                 << QStringLiteral("logfile=") + log);
    p->start();
    return p;
}
} // namespace

// Two imports into one table at once: every row arrives once, with its own
// memo, and both runs report all of their files.
TEST(DbfWrites, TwoImportsAtOnceLoseNothing)
{
    const int files = 500;
    for (Format format : {Format::FoxPro2, Format::DBase3}) {
        SCOPED_TRACE(dbf::formatName(format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfpair"));
        QMap<QString, QByteArray> expected = makeTable(dir, format, 4);
        QStringList folders;
        for (const char *prefix : {"a", "b"}) {
            const QString folder = testenv::makeTempDir(QStringLiteral("dbfpairfiles"));
            for (int i = 1; i <= files; ++i) {
                const QString name = QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i, 3, 10, QLatin1Char('0'));
                const QByteArray content = memoText(i * 3 + (*prefix == 'b' ? 1 : 0)) + name.toLatin1();
                dbftest::writeFile(fileIn(folder, name + QStringLiteral(".txt")), content);
                expected[name] = content;
            }
            folders << folder;
        }
        const QString work = testenv::makeTempDir(QStringLiteral("dbfpairlogs"));
        const QStringList logs = {fileIn(work, QStringLiteral("a.log")), fileIn(work, QStringLiteral("b.log"))};
        auto first = startImport(dir, folders[0], logs[0]);
        auto second = startImport(dir, folders[1], logs[1]);
        for (QProcess *p : {first.get(), second.get()}) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
        for (const QString &log : logs) {
            const QStringList lines = cmdline::logLines(log);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(cmdline::isSummary(lines.last(), files)) << lines.join(QLatin1Char('\n')).toStdString();
        }
        Conn c(dir, format);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toLongLong(), 4 + 2 * files);
        const QMap<QString, QByteArray> read = readMemos(dir);
        EXPECT_EQ(read.size(), expected.size());
        int wrong = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            wrong += read.value(it.key()) != it.value() ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}

// Two connections of one process writing one table from two threads at
// once: every row arrives once, with its own memo.
TEST(DbfWrites, TwoConnectionsWritingAtOnceLoseNothing)
{
    const int rows = 400;
    for (Format format : {Format::FoxPro2, Format::DBase3}) {
        SCOPED_TRACE(dbf::formatName(format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfthreads"));
        QMap<QString, QByteArray> expected = makeTable(dir, format, 4);
        QList<QPair<QString, QByteArray>> work[2];
        for (int w = 0; w < 2; ++w) {
            for (int i = 1; i <= rows; ++i) {
                const QString name = QStringLiteral("w%1_%2").arg(w).arg(i);
                work[w].append({name, memoText(i * 2 + w) + name.toLatin1()});
                expected[name] = work[w].last().second;
            }
        }
        QString errors[2];
        auto writer = [&](int w) {
            try {
                Conn c(dir, format);
                for (const auto &[name, memo] : work[w])
                    c.exec(QStringLiteral("insert into t values (?, ?)"), {name, QString::fromLatin1(memo)});
            } catch (const Exception &e) {
                errors[w] = e.message();
            }
        };
        std::thread first(writer, 0), second(writer, 1);
        first.join();
        second.join();
        EXPECT_EQ(errors[0], QString());
        EXPECT_EQ(errors[1], QString());
        Conn c(dir, format);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toLongLong(), 4 + 2 * rows);
        const QMap<QString, QByteArray> read = readMemos(dir);
        int wrong = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            wrong += read.value(it.key()) != it.value() ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}

// A writer waits while another holds the table's lock: it goes on once the
// lock is free, and fails after a bounded wait, naming the table, when the
// lock stays taken; nothing is written then.
TEST(DbfWrites, WriterWaitsForTheTableLockThenGivesUp)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbflock"));
    makeTable(dir, Format::FoxPro2, 2);
    const QString dbfPath = fileIn(dir, QStringLiteral("t.dbf")), memoPath = fileIn(dir, QStringLiteral("t.fpt"));
    const int fd = ::open(QFile::encodeName(dbfPath).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Conn c(dir, Format::FoxPro2);

    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        flock(fd, LOCK_UN);
    });
    QElapsedTimer timer;
    timer.start();
    c.exec(QStringLiteral("insert into t values ('waited', 'after the lock')"));
    const qint64 waited = timer.elapsed();
    release.join();
    EXPECT_GE(waited, 350);
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'waited'")).toString(),
              QStringLiteral("after the lock"));

    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const QByteArray dbfBefore = dbftest::readFile(dbfPath), memoBefore = dbftest::readFile(memoPath);
    timer.restart();
    const QString error = testenv::errorOf([&] { c.exec(QStringLiteral("insert into t values ('refused', 'x')")); });
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_EQ(error, QStringLiteral("The table %1 is in use by another run.").arg(QDir::toNativeSeparators(dbfPath)));
    EXPECT_EQ(dbftest::readFile(dbfPath), dbfBefore);
    EXPECT_EQ(dbftest::readFile(memoPath), memoBefore);
    ::close(fd);
}

// A header whose record count disagrees with the file's length is damage:
// writes refuse before any byte changes, naming both counts; reads follow
// the header as before.
TEST(DbfWrites, RecordCountThatDisagreesWithTheFileIsRefused)
{
    struct Case {
        quint32 count;
        const char *sql; // nullptr: an insert import through the program
        int rowsRead;
        int notWhole = 0; // a record the header does not count that starts with no deletion flag
    };
    const QList<Case> cases = {
        {0, nullptr, 0, 1},
        {6, nullptr, 4},
        {2, nullptr, 2, 4},
        {6, "update t set M = 'changed' where NAME = 'r2'", 4},
        {6, "delete from t where NAME = 'r2'", 4},
        {6, "update t set NAME = 'x' where NAME = 'r3'", 4},
        {2, "update t set M = 'changed' where NAME = 'r2'", 2, 3},
    };
    const QString folder = oneFileFolder(QStringLiteral("new.txt"), QByteArray(100, 'n'));
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.count) + " " + (k.sql ? k.sql : "import"));
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfcount"));
        makeTable(dir, Format::FoxPro2, 4);
        const QString dbfPath = fileIn(dir, QStringLiteral("t.dbf")), memoPath = fileIn(dir, QStringLiteral("t.fpt"));
        QByteArray table = dbftest::readFile(dbfPath);
        setU32(table, 4, k.count, false);
        if (k.notWhole)
            table[memoPointerPos(k.notWhole) - 21] = 'X';
        dbftest::writeFile(dbfPath, table);
        const QByteArray memo = dbftest::readFile(memoPath);
        const QString expected = QStringLiteral("The table %1 is damaged: its header counts %2 records, but the file "
                                                "holds 4; nothing was written to it")
                                     .arg(QDir::toNativeSeparators(dbfPath))
                                     .arg(k.count);
        if (k.sql) {
            Conn c(dir, Format::FoxPro2);
            EXPECT_EQ(testenv::errorOf([&] { c.exec(QString::fromLatin1(k.sql)); }), expected);
        } else {
            const ImportRun r = runImport(dir, folder);
            EXPECT_EQ(r.exitCode, 2) << r.text().toStdString();
            EXPECT_TRUE(r.text().contains(expected)) << r.text().toStdString();
        }
        EXPECT_EQ(dbftest::readFile(dbfPath), table);
        EXPECT_EQ(dbftest::readFile(memoPath), memo);
        Conn c(dir, Format::FoxPro2);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toLongLong(), k.rowsRead);
    }
}

// A writer stopped between its record and the header's count (killed)
// leaves whole records the header does not count: the next writer counts
// them under the lock and writes, instead of refusing the table for good.
// The records and memos already there stay byte for byte.
TEST(DbfWrites, UncountedWholeRecordsAreCountedByTheNextWriter)
{
    struct Case {
        quint32 count;
        bool endMark;    // the end mark after the uncounted records
        const char *sql; // nullptr: an insert import through the program
        int rowsAdded;
    };
    const QList<Case> cases = {
        {3, true, nullptr, 1},
        {3, false, nullptr, 1},
        {0, true, "insert into t values ('x', 'y')", 1},
        {2, true, "update t set M = 'changed, and longer than before' where NAME = 'r1'", 0},
        {2, false, "delete from t where NAME = 'r1'", -1},
    };
    const QString folder = oneFileFolder(QStringLiteral("new.txt"), QByteArray(100, 'n'));
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.count) + (k.endMark ? " " : " no end mark ") + (k.sql ? k.sql : "import"));
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfkilled"));
        makeTable(dir, Format::FoxPro2, 4);
        const QString dbfPath = fileIn(dir, QStringLiteral("t.dbf")), memoPath = fileIn(dir, QStringLiteral("t.fpt"));
        QByteArray table = dbftest::readFile(dbfPath);
        setU32(table, 4, k.count, false);
        if (!k.endMark)
            table.chop(1);
        dbftest::writeFile(dbfPath, table);
        const QByteArray records = table.mid(0, memoPointerPos(5) - 21).mid(8);
        const QByteArray memo = dbftest::readFile(memoPath);
        if (k.sql) {
            Conn c(dir, Format::FoxPro2);
            EXPECT_EQ(testenv::errorOf([&] { c.exec(QString::fromLatin1(k.sql)); }), QString());
        } else {
            const ImportRun r = runImport(dir, folder);
            EXPECT_EQ(r.exitCode, 0) << r.text().toStdString();
        }
        const QByteArray after = dbftest::readFile(dbfPath);
        const int rows = 4 + std::max(k.rowsAdded, 0);
        EXPECT_EQ(qFromLittleEndian<quint32>(after.constData() + 4), quint32(rows));
        EXPECT_EQ(after.size(), memoPointerPos(rows + 1) - 21 + 1);
        EXPECT_EQ(after.back(), '\x1A');
        if (k.rowsAdded > 0 || !k.sql) {
            EXPECT_EQ(after.mid(0, memoPointerPos(5) - 21).mid(8), records);
            EXPECT_EQ(dbftest::readFile(memoPath).left(memo.size()).mid(8), memo.mid(8));
        }
        Conn c(dir, Format::FoxPro2);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from t")).toLongLong(), 4 + k.rowsAdded);
    }
}

// Memo blocks that another record also points into (cross-linked pointers,
// a length that claims the next memo's blocks) are never rewritten in place:
// the new value goes to fresh blocks and the other record keeps its memo.
TEST(DbfWrites, SharedMemoBlocksAreNotRewrittenInPlace)
{
    for (Format format : {Format::FoxPro2, Format::DBase4, Format::DBase3}) {
        for (bool inflatedLength : {false, true}) {
            if (inflatedLength && format == Format::DBase3)
                continue; // its memos have no length
            SCOPED_TRACE(dbf::formatName(format).toStdString() + (inflatedLength ? " length" : " pointer"));
            const QString dir = testenv::makeTempDir(QStringLiteral("dbfshared"));
            const QMap<QString, QByteArray> memos = makeTable(dir, format, 3);
            const QString dbfPath = fileIn(dir, QStringLiteral("t.dbf")), memoPath = fileIn(dir, memoName(format));
            QByteArray table = dbftest::readFile(dbfPath);
            const QByteArray first = table.mid(memoPointerPos(1), 10);
            QMap<QString, QByteArray> expected = memos;
            // A value that fits the blocks record 1's memo seems to hold.
            qsizetype size = memos[QStringLiteral("r1")].size() / 2;
            if (inflatedLength) {
                // Record 1's memo claims the blocks of record 2's memo too.
                QByteArray memo = dbftest::readFile(memoPath);
                const qint64 pos = first.trimmed().toLongLong() * (format == Format::FoxPro2 ? 64 : 512);
                const qint64 end =
                    table.mid(memoPointerPos(3), 10).trimmed().toLongLong() * (format == Format::FoxPro2 ? 64 : 512);
                if (format == Format::FoxPro2)
                    setU32(memo, int(pos) + 4, quint32(end - pos - 8), true);
                else
                    setU32(memo, int(pos) + 4, quint32(end - pos), false);
                dbftest::writeFile(memoPath, memo);
                size = end - pos - 16;
            } else {
                // Record 2 points at record 1's memo.
                table.replace(memoPointerPos(2), 10, first);
                dbftest::writeFile(dbfPath, table);
                expected[QStringLiteral("r2")] = memos[QStringLiteral("r1")];
            }
            Conn c(dir, format);
            const QString value(size, QLatin1Char('z'));
            c.exec(QStringLiteral("update t set M = ? where NAME = 'r1'"), {value});
            expected[QStringLiteral("r1")] = value.toLatin1();
            EXPECT_EQ(readMemos(dir), expected);
        }
    }
}
