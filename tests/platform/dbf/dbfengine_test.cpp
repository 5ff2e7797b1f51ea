// The DBF engine seen from outside: SQL on the connection, the files on disk,
// and independent Python readers and writers of DBF files.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <gtest/gtest.h>

using dbf::Format;
using dbftest::Conn;

namespace {

// Sizes above 8 get bytes 1 to 4 overwritten with NUL, two 1A bytes and 1F, so every large sample
// carries these bytes at a fixed place whatever the random source gave. Sizes of 8 or less come
// back unchanged. The tests pass different seeds (1, 2, 3, 7) for the values they compare against
// each other.
QByteArray binarySample(int size, quint32 seed)
{
    QByteArray b = testenv::randomBytes(size, seed);
    // The bytes that end memos in some layouts must survive too.
    if (size > 8) {
        b[1] = '\0';
        b[2] = '\x1A';
        b[3] = '\x1A';
        b[4] = '\x1F';
    }
    return b;
}

// Runs the shared dbfread dump script, with the table path as sys.argv[1] and a last line that
// prints dump()'s result as JSON, and returns the top-level object. Callers read its "records",
// "fields" and "deleted" keys. A record is an array in field order with no rowid, so its indexes
// are one lower than in the engine's select lists that start with rowid.
QJsonObject dumpWithDbfread(const QString &path)
{
    return dbftest::pythonJson(dbftest::dbfreadDumpCode() + QStringLiteral("\nprint(json.dumps(dump(sys.argv[1])))"),
                               {path})
        .object();
}

// One parameter of EngineFormats: the layout to create, the extension its memo file must have on
// disk, and the byte expected at offset 0 of the .dbf it writes.
struct FormatCase {
    Format format;
    const char *memoExt;
    quint8 version;
};

// Fixture with no state of its own. INSTANTIATE_TEST_SUITE_P below runs each TEST_P once for each
// FormatCase.
class EngineFormats : public ::testing::TestWithParam<FormatCase> {};

}

// Rows written through SQL read back identically through the engine and
// through dbfread, memo content included.
TEST_P(EngineFormats, WrittenTableReadsBackIdenticallyInDbfread)
{
    const FormatCase fc = GetParam();
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfw"));
    {
        // The connection lives only inside this block, so it is gone before the files are
        // inspected on disk and handed to the Python readers.
        Conn c(dir, fc.format);
        // Columns are separated by CRLF line breaks, which the CREATE TABLE reader has to take as
        // blanks.
        c.exec(QStringLiteral("create table people (\r\nNAME Varchar(20),\r\nAMOUNT Numeric(10,2),\r\nQTY "
                              "Integer,\r\nBORN Date,\r\nOK Logical,\r\nNOTES Memo\r\n)"));
        // 3000 'x' plus " end" gives a 3004-character memo, far longer than the 512-byte blocks of
        // the hand-written memo files further down. Its tail would be missing if only a first
        // block were read back.
        const QString longText = QString(3000, QLatin1Char('x')) + QStringLiteral(" end");
        // First row, all bound as parameters: a non-ASCII name, a decimal, a leap-day date given
        // as ISO text, logical 1, and a memo with CRLF and an accented letter.
        c.exec(QStringLiteral("insert into people (NAME, AMOUNT, QTY, BORN, OK, NOTES) values (?,?,?,?,?,?)"),
               {QStringLiteral("Zoë Müller"), 1234.5, 42, QStringLiteral("2024-02-29"), 1,
                QStringLiteral("first line\r\nsecond line é")});
        // Second row: leading blanks that must not be trimmed on read, negative numbers, logical 0
        // and the long memo.
        c.exec(QStringLiteral("insert into people (NAME, AMOUNT, QTY, BORN, OK, NOTES) values (?,?,?,?,?,?)"),
               {QStringLiteral("  lead"), -7, -3, QStringLiteral("1999-12-31"), 0, longText});
        // Third row sets NAME only. AMOUNT, BORN, OK and NOTES are then expected to read as NULL,
        // both here and in dbfread.
        c.exec(QStringLiteral("insert into people (NAME) values ('only name')"));

        // rowid is selected to check that it equals the record number, counting from 1.
        const auto rows =
            c.query(QStringLiteral("select rowid, NAME, AMOUNT, QTY, BORN, OK, NOTES from people order by rowid"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0][0].toLongLong(), 1);
        EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Zoë Müller"));
        EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 1234.5);
        EXPECT_EQ(rows[0][3].toLongLong(), 42);
        EXPECT_EQ(rows[0][4].toString(), QStringLiteral("2024-02-29"));
        EXPECT_EQ(rows[0][5].toLongLong(), 1);
        EXPECT_EQ(rows[0][6].toString(), QStringLiteral("first line\r\nsecond line é"));
        EXPECT_EQ(rows[1][1].toString(), QStringLiteral("  lead"));
        EXPECT_EQ(rows[1][6].toString(), longText);
        // An invalid QVariant is SQL NULL. QTY (index 3) of this row is not checked.
        EXPECT_FALSE(rows[2][2].isValid());
        EXPECT_FALSE(rows[2][4].isValid());
        EXPECT_FALSE(rows[2][5].isValid());
        EXPECT_FALSE(rows[2][6].isValid());
    }
    const QString path = QDir(dir).filePath(QStringLiteral("people.dbf"));
    // The memo file sits beside the table, with the same base name and the layout's extension.
    ASSERT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("people.") + QLatin1String(fc.memoExt))));
    // Byte 0 of the .dbf must be the version byte given for this layout in the instantiation list.
    EXPECT_EQ(quint8(dbftest::readFile(path).at(0)), fc.version);

    // dbfread reads the files only after the engine's connection is closed.
    const QJsonObject d = dumpWithDbfread(path);
    const QJsonArray recs = d[QStringLiteral("records")].toArray();
    ASSERT_EQ(recs.size(), 3);
    const QJsonArray r0 = recs[0].toArray();
    EXPECT_EQ(r0[0].toString(), QStringLiteral("Zoë Müller"));
    EXPECT_DOUBLE_EQ(r0[1].toDouble(), 1234.5);
    EXPECT_EQ(r0[2].toInt(), 42);
    EXPECT_EQ(r0[3].toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(r0[4].toBool(), true);
    EXPECT_EQ(r0[5].toString(), QStringLiteral("first line\r\nsecond line é"));
    const QJsonArray r1 = recs[1].toArray();
    EXPECT_EQ(r1[0].toString(), QStringLiteral("  lead"));
    EXPECT_DOUBLE_EQ(r1[1].toDouble(), -7);
    EXPECT_EQ(r1[2].toInt(), -3);
    // toBool(true) makes true the fallback, so a missing or null value would fail this check; only
    // a stored false passes.
    EXPECT_EQ(r1[4].toBool(true), false);
    EXPECT_EQ(r1[5].toString(), QString(3000, QLatin1Char('x')) + QStringLiteral(" end"));
    const QJsonArray r2 = recs[2].toArray();
    // With no rowid in dbfread's records, index 1 is AMOUNT, then BORN, OK and NOTES. NAME at
    // index 0 was set and is not checked.
    EXPECT_TRUE(r2[1].isNull());
    EXPECT_TRUE(r2[3].isNull());
    EXPECT_TRUE(r2[4].isNull());
    EXPECT_TRUE(r2[5].isNull());
    // python's dbf, the second independent reader, knows all but dBase IV.
    if (fc.format != Format::DBase4) {
        // The script's n() turns both None and the package's NullType into JSON null. It strips
        // the space padding of NAME and converts each value to something json.dumps accepts.
        const QByteArray out = dbftest::python(QStringLiteral(R"PY(
import sys, json, dbf
def n(v, f=lambda x: x):
    return None if v is None or type(v).__name__ == 'NullType' else f(v)
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(json.dumps([[n(r.name, str.strip), n(r.amount, float), n(r.qty, int), n(r.born, str), n(r.ok), n(r.notes)] for r in t]))
t.close()
)PY"),
                                               {path});
        const QJsonArray py = QJsonDocument::fromJson(out).array();
        // On failure the raw output is printed, so a Python traceback shows instead of an empty
        // array.
        ASSERT_EQ(py.size(), 3) << out.toStdString();
        const QJsonArray p0 = py[0].toArray();
        EXPECT_EQ(p0[0].toString(), QStringLiteral("Zoë Müller"));
        EXPECT_DOUBLE_EQ(p0[1].toDouble(), 1234.5);
        EXPECT_EQ(p0[2].toInt(), 42);
        EXPECT_EQ(p0[3].toString(), QStringLiteral("2024-02-29"));
        EXPECT_EQ(p0[4].toBool(), true);
        EXPECT_EQ(p0[5].toString(), QStringLiteral("first line\r\nsecond line é"));
        EXPECT_EQ(py[1].toArray()[5].toString(), QString(3000, QLatin1Char('x')) + QStringLiteral(" end"));
    }
}

// Four layouts. The memo extension is dbt for both dBase layouts and fpt for both FoxPro ones.
INSTANTIATE_TEST_SUITE_P(Layouts, EngineFormats,
                         ::testing::Values(FormatCase{Format::DBase3, "dbt", 0x83},
                                           FormatCase{Format::DBase4, "dbt", 0x8B},
                                           FormatCase{Format::FoxPro2, "fpt", 0xF5},
                                           FormatCase{Format::VisualFoxPro, "fpt", 0x30}),
                         [](const ::testing::TestParamInfo<FormatCase> &i) {
                             // formatName gives a readable name with spaces. gtest accepts only
                             // letters, digits and underscores in parameter names, so the spaces
                             // are removed.
                             return dbf::formatName(i.param.format).remove(QLatin1Char(' ')).toStdString();
                         });

// Binary content (NUL, 1A, 1F bytes) goes into a FoxPro memo and comes back
// byte for byte, through the engine and through dbfread; rewriting memos
// (shorter: in place; longer: new blocks) keeps every other value intact.
TEST(DbfEngine, BinaryMemoRoundTripsByteExactlyInFoxPro)
{
    // Each FoxPro layout gets a fresh directory, so files from the first run cannot affect the
    // second.
    for (Format format : {Format::FoxPro2, Format::VisualFoxPro}) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfbin"));
        // a (5000 bytes) and c2 (9000) are larger than b (70). This ordering makes the first
        // update below shrink a value and the second grow one.
        const QByteArray a = binarySample(5000, 1), b = binarySample(70, 2), c2 = binarySample(9000, 3);
        {
            Conn c(dir, format);
            c.exec(QStringLiteral("create table files (FNAME Varchar(40), DATA Blob, TXT Memo)"));
            c.exec(QStringLiteral("insert into files values (?,?,?)"),
                   {QStringLiteral("a.bin"), a, QStringLiteral("keep me")});
            c.exec(QStringLiteral("insert into files values (?,?,?)"),
                   {QStringLiteral("b.bin"), b, QByteArray("bytes\0in text memo", 18)});
            EXPECT_EQ(c.scalar(QStringLiteral("select DATA from files where FNAME='a.bin'")).toByteArray(), a);
            // A text memo given binary content keeps it as binary.
            EXPECT_EQ(c.scalar(QStringLiteral("select TXT from files where FNAME='b.bin'")).toByteArray(),
                      QByteArray("bytes\0in text memo", 18));
            // Memo file size before the shrinking update. If that update allocated new blocks
            // instead of reusing a.bin's, the file would grow and the next check would fail.
            const qint64 sizeBefore = QFileInfo(QDir(dir).filePath(QStringLiteral("files.fpt"))).size();
            c.exec(QStringLiteral("update files set DATA = ? where FNAME = 'a.bin'"), {b}); // fits: same blocks
            EXPECT_EQ(QFileInfo(QDir(dir).filePath(QStringLiteral("files.fpt"))).size(), sizeBefore);
            // b.bin grows from 70 to 9000 bytes. The checks after it show that neither a.bin's new
            // DATA nor its TXT memo was overwritten.
            c.exec(QStringLiteral("update files set DATA = ? where FNAME = 'b.bin'"), {c2}); // grows: new blocks
            EXPECT_EQ(c.scalar(QStringLiteral("select DATA from files where FNAME='a.bin'")).toByteArray(), b);
            EXPECT_EQ(c.scalar(QStringLiteral("select DATA from files where FNAME='b.bin'")).toByteArray(), c2);
            EXPECT_EQ(c.scalar(QStringLiteral("select TXT from files where FNAME='a.bin'")).toString(),
                      QStringLiteral("keep me"));
        }
        const QJsonArray recs =
            dumpWithDbfread(QDir(dir).filePath(QStringLiteral("files.dbf")))[QStringLiteral("records")].toArray();
        ASSERT_EQ(recs.size(), 2);
        // dbfread gives binary memo content as an object whose "b64" member holds base64 text;
        // decoding it must give the exact bytes. After the updates, record 0 (a.bin) holds b and
        // record 1 (b.bin) holds c2.
        EXPECT_EQ(QByteArray::fromBase64(recs[0].toArray()[1].toObject()[QStringLiteral("b64")].toString().toLatin1()),
                  b);
        EXPECT_EQ(QByteArray::fromBase64(recs[1].toArray()[1].toObject()[QStringLiteral("b64")].toString().toLatin1()),
                  c2);
        EXPECT_EQ(recs[0].toArray()[2].toString(), QStringLiteral("keep me"));
    }
}

// A dBase III memo ends at the byte 1A: such content is refused with a clear
// message and nothing is written; other binary content is kept.
TEST(DbfEngine, DBase3MemoRefusesTheEndOfMemoByte)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbf3"));
    Conn c(dir, Format::DBase3);
    c.exec(QStringLiteral("create table m3 (K Integer, NOTES Memo)"));
    // errorOf returns the message of the error the lambda raised (empty when it succeeds, as the
    // check on an empty error further down relies on). Here it is searched for the layout's name.
    const std::string m = testenv::errorOf([&] {
                              c.exec(QStringLiteral("insert into m3 values (1, ?)"),
                                     {QByteArray("ab\x1A"
                                                 "cd",
                                                 5)});
                          }).toStdString();
    EXPECT_NE(m.find("dBase III"), std::string::npos) << m;
    // The refused insert must not leave a record behind.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from m3")).toLongLong(), 0);
    // NUL bytes are not the end mark, so this value is accepted. It is read back at the end of the
    // test.
    c.exec(QStringLiteral("insert into m3 values (2, ?)"), {QByteArray("nul\0inside", 10)});
    // A refused memo leaves the record's other memo as it was, even one that
    // would have been rewritten in place.
    c.exec(QStringLiteral("create table two (A Memo, B Memo, N Varchar(3))"));
    // A starts long, so 'new' would fit in its existing blocks and be rewritten in place if the
    // update went ahead.
    c.exec(QStringLiteral("insert into two values ('old text, long enough', 'b', 'n')"));
    const std::string two = testenv::errorOf([&] {
                                // The statement sets A first and then B, whose value holds a 1A.
                                // The whole statement is expected to be refused, naming column B,
                                // with A unchanged afterwards.
                                c.exec(QStringLiteral("update two set A = 'new', B = ?"), {QByteArray("x\x1Ay", 3)});
                            }).toStdString();
    EXPECT_NE(two.find("column B"), std::string::npos) << two;
    // The same holds when the bad value is a seven-character N for Varchar(3): the error names
    // column N, and A again keeps its old text.
    EXPECT_NE(testenv::errorOf([&] { c.exec(QStringLiteral("update two set A = 'new', N = 'toolong'")); })
                  .toStdString()
                  .find("column N"),
              std::string::npos);
    EXPECT_EQ(c.scalar(QStringLiteral("select A from two")).toString(), QStringLiteral("old text, long enough"));
    EXPECT_EQ(c.scalar(QStringLiteral("select NOTES from m3")).toByteArray(), QByteArray("nul\0inside", 10));
    // Blob columns need a layout with binary memos.
    const std::string b =
        testenv::errorOf([&] { c.exec(QStringLiteral("create table b3 (DATA Blob)")); }).toStdString();
    EXPECT_NE(b.find("dBase III"), std::string::npos) << b;
    // The refused CREATE TABLE leaves no .dbf behind.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("b3.dbf"))));
}

// A 16 MB binary value through FoxPro and dBase IV memo files.
TEST(DbfEngine, LargeMemo)
{
    // 16 × 1024 × 1024 = 16,777,216 bytes, with the memo-ending bytes at 1 to 4.
    const QByteArray big = binarySample(16 * 1024 * 1024, 7);
    for (Format format : {Format::VisualFoxPro, Format::DBase4}) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfbig"));
        {
            // Written in one connection and read in a fresh one, so the values must come from the
            // files.
            Conn c(dir, format);
            c.exec(QStringLiteral("create table big (ID Integer, DATA Blob)"));
            c.exec(QStringLiteral("insert into big values (1, ?)"), {big});
            c.exec(QStringLiteral("insert into big values (2, ?)"), {QByteArray("small")});
        }
        Conn c(dir, format);
        EXPECT_EQ(c.scalar(QStringLiteral("select DATA from big where ID = 1")).toByteArray(), big);
        EXPECT_EQ(c.scalar(QStringLiteral("select DATA from big where ID = 2")).toByteArray(), QByteArray("small"));
        // length() of a blob counts bytes, so it must equal big.size().
        EXPECT_EQ(c.scalar(QStringLiteral("select length(DATA) from big where ID = 1")).toLongLong(), big.size());
    }
}

// Files written by python's dbf package (dBase III with .dbt, FoxPro with
// .fpt) read correctly; a memo update through the engine is seen by python.
TEST(DbfEngine, ReadsAndUpdatesFilesWrittenByPythonDbf)
{
    // Pairs python dbf's dbf_type argument with the memo extension that layout must produce.
    struct Case {
        const char *type;
        const char *memoExt;
    };
    for (const Case &k : {Case{"db3", "dbt"}, Case{"fp", "fpt"}, Case{"vfp", "fpt"}}) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfpy"));
        const QString path = QDir(dir).filePath(QStringLiteral("pyt.dbf"));
        // Four records. Record 3 ('Gone') is deleted through dbf.delete. Beta's memo is 2009
        // characters, Beta and Gone have no date, and Gamma's memo is empty. The table uses code
        // page cp1252.
        dbftest::python(QStringLiteral(R"PY(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'name C(20); qty N(6,0); price N(8,2); born D; ok L; notes M', dbf_type=sys.argv[2], codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Alpha', 1, 2.5, datetime.date(2001, 2, 3), True, 'memo one'))
t.append(('Beta', 2, 0.25, None, False, 'memo two ' + 'y' * 2000))
t.append(('Gone', 3, 1, None, None, 'deleted memo'))
t.append(('Gamma', 4, 99.99, datetime.date(1970, 1, 1), None, ''))
with t[2] as r:
    dbf.delete(r)
t.close()
)PY"),
                        {path, QLatin1String(k.type)});
        ASSERT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("pyt.") + QLatin1String(k.memoExt)))) << k.type;
        {
            // Each of the three layouts python wrote is opened with Format::DBase4. The rows below
            // are expected to read correctly all the same.
            Conn c(dir, Format::DBase4);
            const auto rows =
                c.query(QStringLiteral("select rowid, NAME, QTY, PRICE, BORN, OK, NOTES from pyt order by rowid"));
            ASSERT_EQ(rows.size(), 3) << k.type;
            EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Alpha"));
            EXPECT_EQ(rows[0][2].toLongLong(), 1);
            EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 2.5);
            EXPECT_EQ(rows[0][4].toString(), QStringLiteral("2001-02-03"));
            EXPECT_EQ(rows[0][5].toLongLong(), 1);
            EXPECT_EQ(rows[0][6].toString(), QStringLiteral("memo one"));
            EXPECT_EQ(rows[1][6].toString(), QStringLiteral("memo two ") + QString(2000, QLatin1Char('y')));
            EXPECT_FALSE(rows[1][4].isValid());
            // Beta's OK was written as False and reads as 0, not NULL.
            EXPECT_EQ(rows[1][5].toLongLong(), 0);
            EXPECT_EQ(rows[2][0].toLongLong(), 4); // record 3 is deleted and hidden
            EXPECT_EQ(rows[2][1].toString(), QStringLiteral("Gamma"));
            // The new memo is the 47-character prefix plus 1500 'z', 1547 characters, replacing
            // the 8-character "memo one". It has to go somewhere larger than the old value.
            c.exec(
                QStringLiteral("update pyt set NOTES = ? where NAME = 'Alpha'"),
                {QStringLiteral("changed by the engine, now longer than before: ") + QString(1500, QLatin1Char('z'))});
            // Beta's 2009-character memo shrinks to 5 characters.
            c.exec(QStringLiteral("update pyt set NOTES = 'short' where NAME = 'Beta'"));
            c.exec(QStringLiteral("delete from pyt where NAME = 'Gamma'"));
            c.exec(QStringLiteral("insert into pyt (NAME, QTY, NOTES) values ('Delta', 5, 'new row')"));
        }
        // Python lists every record, deleted ones included, with dbf.is_deleted as the third value
        // of each row.
        const QByteArray out = dbftest::python(QStringLiteral(R"PY(
import sys, json, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
rows = [[r.name.strip(), r.notes, dbf.is_deleted(r)] for r in t]
t.close()
print(json.dumps(rows))
)PY"),
                                               {path});
        const QJsonArray rows = QJsonDocument::fromJson(out).array();
        // Five records: python's four plus Delta. The engine's insert appended a record instead of
        // reusing a deleted one, since Delta is last.
        ASSERT_EQ(rows.size(), 5) << k.type << out.toStdString();
        EXPECT_EQ(rows[0].toArray()[1].toString(),
                  QStringLiteral("changed by the engine, now longer than before: ") + QString(1500, QLatin1Char('z')));
        EXPECT_EQ(rows[1].toArray()[1].toString(), QStringLiteral("short"));
        EXPECT_TRUE(rows[2].toArray()[2].toBool());
        EXPECT_TRUE(rows[3].toArray()[2].toBool()); // Gamma, deleted by the engine
        EXPECT_EQ(rows[4].toArray()[0].toString(), QStringLiteral("Delta"));
        EXPECT_EQ(rows[4].toArray()[1].toString(), QStringLiteral("new row"));
    }
}

// CREATE TABLE writes a lasting .dbf file: a new connection on the folder
// sees the table with its columns, and so does dbfread.
TEST(DbfEngine, CreateTableWritesALastingFile)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfct"));
    {
        Conn c(dir, Format::DBase4);
        c.exec(QStringLiteral("create table orders (\r\nORDER_NO Varchar(254),\r\nTOTAL Numeric,\r\nPAID "
                              "Double,\r\nDUE Date,\r\nDONE Logical,\r\nDOC Blob,\r\nPIC General,\r\nNOTE Memo\r\n)"));
        // The new table is empty but already queryable on the same connection.
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from orders")).toLongLong(), 0);
        const auto cols = c.query(QStringLiteral("select name, type from pragma_table_info('orders')"));
        QStringList got;
        for (const auto &r : cols)
            got << r[0].toString() + QLatin1Char(' ') + r[1].toString();
        EXPECT_EQ(got.join(QLatin1String(", ")).toStdString(),
                  "ORDER_NO VARCHAR(254), TOTAL NUMERIC(18,0), PAID FLOAT(20,10), DUE DATE, DONE LOGICAL, DOC BLOB, "
                  "PIC GENERAL, NOTE MEMO");
        // IF NOT EXISTS on an existing table is a no-op; without it, an error.
        c.exec(QStringLiteral("create table if not exists orders (X Integer)"));
        // ORDERS differs from orders only in letter case and is still refused as existing.
        EXPECT_NE(testenv::errorOf([&] { c.exec(QStringLiteral("create table ORDERS (X Integer)")); })
                      .toStdString()
                      .find("already exists"),
                  std::string::npos);
    }
    ASSERT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("orders.dbf"))));
    // The .dbt is expected because the table has Blob, General and Memo columns.
    ASSERT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("orders.dbt"))));
    {
        Conn c(dir, Format::DBase4);
        // DONE is bound as the text 'true' and must be stored as logical true, which dbfread
        // reports at rec[4].
        c.exec(QStringLiteral("insert into orders (ORDER_NO, TOTAL, DONE) values ('A-1', 15, 'true')"));
        EXPECT_EQ(c.scalar(QStringLiteral("select TOTAL from orders where ORDER_NO = 'A-1'")).toLongLong(), 15);
    }
    const QJsonObject d = dumpWithDbfread(QDir(dir).filePath(QStringLiteral("orders.dbf")));
    const QJsonArray fields = d[QStringLiteral("fields")].toArray();
    // Each entry of "fields" is an array read here as name (0), type letter (1) and length (2).
    ASSERT_EQ(fields.size(), 8);
    EXPECT_EQ(fields[0].toArray()[0].toString(), QStringLiteral("ORDER_NO"));
    EXPECT_EQ(fields[0].toArray()[2].toInt(), 254);
    EXPECT_EQ(fields[1].toArray()[1].toString(), QStringLiteral("N"));
    const QJsonArray rec = d[QStringLiteral("records")].toArray()[0].toArray();
    EXPECT_EQ(rec[0].toString(), QStringLiteral("A-1"));
    EXPECT_EQ(rec[1].toInt(), 15);
    EXPECT_EQ(rec[4].toBool(), true);
}

// Statements the files cannot honour fail with a message naming the problem
// and leave no file behind; SQLite is never allowed to make an in-memory table.
TEST(DbfEngine, UnsupportedStatementsFailClearly)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfno"));
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("create table t1 (A Integer, B Varchar(10))"));
    struct Case {
        const char *sql;
        const char *expect;
    };
    // Each statement pairs with a fragment its error message must contain: the unsupported
    // statement, the constraint, the limit (254 characters, 10-character names) or the layout a
    // type needs.
    const Case cases[] = {
        {"create index ix_a on t1 (A)", "CREATE INDEX"},
        {"create unique index ix_b on t1 (B)", "CREATE INDEX"},
        {"alter table t1 add column C Integer", "ALTER TABLE"},
        {"create view v1 as select * from t1", "CREATE VIEW"},
        {"create table k1 (\r\nID Integer not null ,\r\nNAME Varchar(10),\r\nCONSTRAINT pk_k1 PRIMARY KEY(ID)\r\n)",
         "primary key"},
        {"create table k2 (ID Integer primary key)", "primary key"},
        {"create table k3 (ID Integer not null)", "NOT NULL"},
        {"create table k4 (ID Integer default 5)", "DEFAULT"},
        {"create table k5 (WHEN_ Datetime)", "Visual FoxPro"},
        {"create table k6 (A Varchar(300))", "254"},
        {"create table k7 (A_VERY_LONG_NAME Integer)", "10 characters"},
        {"create table k8 (A Hyperlink)", "cannot hold"},
        {"create table k9 as select * from t1", "AS SELECT"},
        {"create table \"a/b\" (A Integer)", "file name"},
    };
    for (const Case &k : cases) {
        const std::string m = testenv::errorOf([&] { c.exec(QString::fromLatin1(k.sql)); }).toStdString();
        EXPECT_NE(m.find(k.expect), std::string::npos) << k.sql << " -> " << m;
    }
    // Only t1.dbf: none of the refused statements left a file, and t1 has no memo column, so there
    // is no memo file either.
    QStringList files = QDir(dir).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files.join(QLatin1Char(',')).toStdString(), "t1.dbf");
    // Bypassing the engine: SQLite's own CREATE TABLE is refused, not run in memory.
    EXPECT_NE(sqlite3_exec(c.db(), "create table mem1 (a int)", nullptr, nullptr, nullptr), SQLITE_OK);
    // lastRefusal gives the message of the refusal made when SQLite was called directly. It is
    // expected to name CREATE TABLE.
    EXPECT_NE(dbf::DbfEngine::lastRefusal(c.db()).indexOf(QLatin1String("CREATE TABLE")), -1);
    // The bypassing CREATE TABLE must not have left mem1 in SQLite's catalogue.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from sqlite_master where name = 'mem1'")).toLongLong(), 0);
    EXPECT_NE(sqlite3_exec(c.db(), "create index ix on t1(A)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Explicitly temporary objects stay SQLite's own.
    c.exec(QStringLiteral("create temp table scratch (a int)"));
    c.exec(QStringLiteral("insert into scratch values (1)"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from scratch")).toLongLong(), 1);
}

// CREATE TABLE is read as SQLite reads it: its quotes, comments, blanks and
// empty statements. A statement SQLite refuses leaves no file.
TEST(DbfEngine, CreateTableIsReadAsSQLiteReadsIt)
{
    struct Case {
        QString sql;
        const char *columns; // of the new table "t", or empty when refused
        const char *error = "";
    };
    // The cases cover: leading empty statements; every SQLite identifier quote style, with doubled
    // quote characters inside; comments holding ')' or ','; unclosed quotes; and non-breaking
    // spaces, which SQLite does not take as blanks.
    const Case cases[] = {
        {QStringLiteral(";create table t (A Integer)"), "A"},
        {QStringLiteral(" ; ;\n create table t (A Integer)"), "A"},
        {QStringLiteral("create table [t] ([A] Integer, `B` Integer, \"Q\"\"T\" Integer, `B``C` Integer)"),
         "A,B,Q\"T,B`C"},
        {QStringLiteral("create table t (A Integer, -- a ) comment\n B /* , C Integer */ Integer) -- end"), "A,B"},
        {QStringLiteral("/* x */ create -- y\n table t (A Varchar(5))"), "A"},
        {QStringLiteral("create\u00a0table t (A Integer)"), "", "syntax error"},
        {QStringLiteral("create table t (A\u00a0Integer)"), "", "needs a type"},
        {QStringLiteral("create table \"t (A Integer)"), "", "quote is not closed"},
        {QStringLiteral("create table \"t\"\" (A Integer)"), "", "quote is not closed"},
    };
    // Each case gets its own directory, so the check that a refused statement left no file cannot
    // see a table from an earlier case.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfread"));
        Conn c(dir, Format::DBase4);
        const QString error = testenv::errorOf([&] { c.exec(k.sql); });
        // A non-empty columns string marks a case that must succeed and create t with exactly
        // those column names.
        if (*k.columns) {
            EXPECT_EQ(error.toStdString(), "");
            QStringList names;
            for (const auto &r : c.query(QStringLiteral("select name from pragma_table_info('t')")))
                names << r[0].toString();
            EXPECT_EQ(names.join(u',').toStdString(), k.columns);
            EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("t.dbf"))));
        } else {
            EXPECT_NE(error.indexOf(QLatin1String(k.error)), -1) << error.toStdString();
            // A refused statement must leave the directory empty: neither a .dbf nor a memo file.
            EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
        }
    }
}

// Bad values fail with the column named and change nothing.
TEST(DbfEngine, BadValuesAreRefusedAndNothingIsWritten)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfbad"));
    Conn c(dir, Format::FoxPro2);
    c.exec(QStringLiteral("create table v (NAME Varchar(5), N Numeric(5,2), D Date, L Logical)"));
    c.exec(QStringLiteral("insert into v values ('ok', 1.5, '2020-01-02', 1)"));
    // The file after one good insert. Every refused statement below must leave it byte for byte.
    const QByteArray before = dbftest::readFile(QDir(dir).filePath(QStringLiteral("v.dbf")));
    struct Case {
        const char *sql;
        const char *expect;
    };
    // Each fails on its own column. For example, 1234.5 in Numeric(5,2) would need "1234.50",
    // seven characters where five fit; 2020-02-30 is no real date; rowid cannot be changed.
    const Case cases[] = {
        {"insert into v (NAME) values ('toolong')", "NAME"},
        {"insert into v (N) values (1234.5)", "does not fit column N"},
        {"insert into v (N) values ('abc')", "not a number"},
        {"insert into v (D) values ('2020-02-30')", "not a date"},
        {"insert into v (D) values ('yesterday')", "not a date"},
        {"insert into v (L) values ('maybe')", "logical"},
        {"update v set NAME = 'far too long'", "NAME"},
        {"update v set rowid = 5", "record number"},
    };
    for (const Case &k : cases) {
        const std::string m = testenv::errorOf([&] { c.exec(QString::fromLatin1(k.sql)); }).toStdString();
        EXPECT_NE(m.find(k.expect), std::string::npos) << k.sql << " -> " << m;
    }
    EXPECT_EQ(dbftest::readFile(QDir(dir).filePath(QStringLiteral("v.dbf"))), before);
    // A character the code page cannot hold is refused, not replaced.
    EXPECT_NE(testenv::errorOf([&] { c.exec(QStringLiteral("update v set NAME = ?"), {QStringLiteral("ab日本")}); })
                  .toStdString()
                  .find("The character '日' of the value for column NAME cannot be stored in v.dbf, whose code page"),
              std::string::npos);
    EXPECT_EQ(c.scalar(QStringLiteral("select NAME from v")).toString(), QStringLiteral("ok"));
}

// The bytes of one field of the last record, read from the file.
QByteArray lastField(const QString &dbf, int offset, int length)
{
    // Reads the record count (offset 4, 32 bits), header length (offset 8) and record length
    // (offset 10), all little-endian. The last record starts at headerLength + (count − 1) ×
    // recordLength, and the +1 skips its deletion flag. For example, table n below has 2 fields,
    // so a 97-byte header and 41-byte records. After the first insert, field D (offset 20) starts
    // at 97 + 0 + 1 + 20 = 118.
    const QByteArray file = dbftest::readFile(dbf);
    const int headerLength = qFromLittleEndian<quint16>(file.constData() + 8);
    const int recordLength = qFromLittleEndian<quint16>(file.constData() + 10);
    const quint32 count = qFromLittleEndian<quint32>(file.constData() + 4);
    return file.mid(headerLength + qsizetype(count - 1) * recordLength + 1 + offset, length);
}

// Numbers are written digit for digit: a 20-digit field holds values a double
// or a 64-bit integer cannot, and those that do not fit are refused.
TEST(DbfEngine, NumbersAreStoredDigitForDigitOrRefused)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfnum"));
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("create table n (W Numeric(20,0), D Numeric(20,2))"));
    const QString file = QDir(dir).filePath(QStringLiteral("n.dbf"));
    struct Case {
        const char *column;
        QVariant value;
        const char *stored; // nullptr: refused
    };
    // Worked values: 1e19 is exactly 10^19 and takes all 20 digits, while 1e20 needs 21 and -1e19
    // needs 21 with its sign. 12345678901234567 plus ".00" is exactly 20 characters. "1.005" must
    // give 1.01, which decimal digits give and the double nearest 1.005 would not. " -9.995 " is
    // trimmed and rounds to -10.00. "-0.001" rounds to zero and is stored without a sign.
    const Case cases[] = {
        {"W", QStringLiteral("99999999999999999999"), "99999999999999999999"},
        {"W", 1e19, "10000000000000000000"},
        {"W", 1e20, nullptr},
        {"W", -1e19, nullptr},
        {"W", QStringLiteral("100000000000000000000"), nullptr},
        {"D", qlonglong(12345678901234567), "12345678901234567.00"},
        {"D", QStringLiteral("12345678901234567.89"), "12345678901234567.89"},
        {"D", QStringLiteral("1.005"), "1.01"},
        {"D", QStringLiteral(" -9.995 "), "-10.00"},
        {"D", QStringLiteral("-0.001"), "0.00"},
        {"D", QStringLiteral(".5"), "0.50"},
        {"D", QStringLiteral("1e2"), "100.00"},
    };
    for (const Case &k : cases) {
        const QString sql = QStringLiteral("insert into n (%1) values (?)").arg(QLatin1String(k.column));
        // W is the first field and 20 bytes wide, so D starts 20 bytes into the record.
        const int offset = k.column[0] == 'W' ? 0 : 20;
        if (!k.stored) {
            // A refused insert must leave the file as it was, so lastField still reads the
            // previous record afterwards.
            const QByteArray before = dbftest::readFile(file);
            const std::string m = testenv::errorOf([&] { c.exec(sql, {k.value}); }).toStdString();
            EXPECT_NE(m.find("does not fit column W"), std::string::npos) << k.value.toString().toStdString();
            EXPECT_EQ(dbftest::readFile(file), before);
            continue;
        }
        c.exec(sql, {k.value});
        // The expected text is right-justified to the field width of 20. For example, "0.50" is
        // stored as 16 blanks followed by "0.50".
        EXPECT_EQ(lastField(file, offset, 20).toStdString(), QByteArray(k.stored).rightJustified(20, ' ').toStdString())
            << k.value.toString().toStdString();
    }
}

// Currency keeps every one of its digits, up to the 64-bit integer it is.
TEST(DbfEngine, CurrencyIsStoredDigitForDigitOrRefused)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfcur"));
    Conn c(dir, Format::VisualFoxPro);
    c.exec(QStringLiteral("create table y (AMT Currency)"));
    const QString file = QDir(dir).filePath(QStringLiteral("y.dbf"));
    struct Case {
        QVariant value;
        qint64 stored; // ten-thousandths
    };
    // Each value times 10,000. For example, "1.00005" gives 10000.5 and rounds to 10001, 2.5 gives
    // 25000, and 900000000000000 gives 9×10^18, still below the qint64 maximum of about
    // 9.22×10^18.
    const Case cases[] = {
        {QStringLiteral("92233720368547.7580"), 922337203685477580LL},
        {QStringLiteral("922337203685477.5807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("-123456789012345.6789"), -1234567890123456789LL},
        {QStringLiteral("1.00005"), 10001},
        {qlonglong(900000000000000), 9000000000000000000LL},
        {2.5, 25000},
    };
    for (const Case &k : cases) {
        c.exec(QStringLiteral("insert into y values (?)"), {k.value});
        // The currency field is 8 bytes, read here as a little-endian signed 64-bit count of
        // ten-thousandths.
        EXPECT_EQ(qFromLittleEndian<qint64>(lastField(file, 0, 8).constData()), k.stored)
            << k.value.toString().toStdString();
    }
    const QByteArray before = dbftest::readFile(file);
    // "922337203685477.5808" is one ten-thousandth past the largest qint64, and 1e15 would be
    // 10^19 ten-thousandths. Both are refused, and the file stays unchanged.
    for (const QVariant &v : {QVariant(QStringLiteral("922337203685477.5808")), QVariant(1e15)}) {
        const std::string m =
            testenv::errorOf([&] { c.exec(QStringLiteral("insert into y values (?)"), {v}); }).toStdString();
        EXPECT_NE(m.find("does not fit the currency column AMT"), std::string::npos) << m;
    }
    EXPECT_EQ(dbftest::readFile(file), before);
}

// A time field keeps milliseconds: a value with finer digits is refused, not cut.
TEST(DbfEngine, TimeWithFinerDigitsThanMillisecondsIsRefused)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfts"));
    Conn c(dir, Format::VisualFoxPro);
    c.exec(QStringLiteral("create table s (TS DateTime)"));
    // ".1230" has a fourth fractional digit of 0, so it is accepted as 123 ms and read back with
    // three digits. ".1234" would lose a digit and is refused, leaving the old value.
    c.exec(QStringLiteral("insert into s values ('2020-01-02 10:00:00.1230')"));
    EXPECT_EQ(c.scalar(QStringLiteral("select TS from s")).toString(), QStringLiteral("2020-01-02 10:00:00.123"));
    const std::string m =
        testenv::errorOf([&] { c.exec(QStringLiteral("update s set TS = '2020-01-02 10:00:00.1234'")); }).toStdString();
    EXPECT_NE(m.find("not a date and time"), std::string::npos) << m;
    EXPECT_EQ(c.scalar(QStringLiteral("select TS from s")).toString(), QStringLiteral("2020-01-02 10:00:00.123"));
}

// Deleted records are hidden; DELETE marks them; rowid is the record number
// and finds a record directly.
TEST(DbfEngine, DeleteMarksRecordsAndHidesThem)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfdel"));
    {
        Conn c(dir, Format::DBase4);
        c.exec(QStringLiteral("create table d (K Integer, T Memo)"));
        for (int i = 1; i <= 5; ++i)
            c.exec(QStringLiteral("insert into d values (?, ?)"), {i, QStringLiteral("row %1").arg(i)});
        c.exec(QStringLiteral("delete from d where K in (2, 4)"));
        // Records 2 and 4 are marked, not removed; they vanish from queries but keep their record
        // numbers.
        EXPECT_EQ(c.scalar(QStringLiteral("select group_concat(K) from d")).toString(), QStringLiteral("1,3,5"));
        EXPECT_EQ(c.scalar(QStringLiteral("select T from d where rowid = 3")).toString(), QStringLiteral("row 3"));
        EXPECT_FALSE(c.scalar(QStringLiteral("select T from d where rowid = 4")).isValid());
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from d where rowid = 4")).toLongLong(), 0);
        // The importer binds a numeric key as text.
        EXPECT_EQ(c.scalar(QStringLiteral("select T from d where K = ?"), {QStringLiteral("5")}).toString(),
                  QStringLiteral("row 5"));
        // Copying a table into itself reads only the rows that were there.
        c.exec(QStringLiteral("insert into d select K + 10, T from d"));
        // Only 1, 3 and 5 were copied, as 11, 13 and 15. Had the copy read the rows it was
        // appending, it would have kept going.
        EXPECT_EQ(c.scalar(QStringLiteral("select group_concat(K) from d")).toString(),
                  QStringLiteral("1,3,5,11,13,15"));
        c.exec(QStringLiteral("delete from d where K > 10"));
    }
    // After the connection closes there are 3 live records. 5 are deleted: 2, 4, 11, 13 and 15.
    // The header's record count at offset 4 is therefore 8, and the file still ends with the 1A
    // byte.
    const QJsonObject dump = dumpWithDbfread(QDir(dir).filePath(QStringLiteral("d.dbf")));
    EXPECT_EQ(dump[QStringLiteral("records")].toArray().size(), 3);
    EXPECT_EQ(dump[QStringLiteral("deleted")].toInt(), 5);
    const QByteArray file = dbftest::readFile(QDir(dir).filePath(QStringLiteral("d.dbf")));
    EXPECT_EQ(file.back(), '\x1A');
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 4), 8u);
}

// DROP TABLE removes the table's files.
TEST(DbfEngine, DropTableRemovesItsFiles)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfdrop"));
    Conn c(dir, Format::FoxPro2);
    c.exec(QStringLiteral("create table gone (A Integer, M Memo)"));
    c.exec(QStringLiteral("create table kept (A Integer)"));
    c.exec(QStringLiteral("drop table gone"));
    // gone.dbf and its memo file are both removed. kept has no memo column, so kept.dbf is the
    // only file left.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).join(QLatin1Char(',')).toStdString(), "kept.dbf");
}

// A table whose own index file would go stale is readable but not writable.
TEST(DbfEngine, TableWithIndexFileIsReadOnly)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfidx"));
    {
        Conn c(dir, Format::FoxPro2);
        c.exec(QStringLiteral("create table ix (A Integer)"));
        c.exec(QStringLiteral("insert into ix values (1)"));
    }
    const QString path = QDir(dir).filePath(QStringLiteral("ix.dbf"));
    QByteArray bytes = dbftest::readFile(path);
    // Sets header byte 28 to 1 and writes a 1 KiB zero-filled IX.CDX, in upper case, beside
    // ix.dbf. Together these make the table one with an index file of its own.
    bytes[28] = '\x01';
    dbftest::writeFile(path, bytes);
    dbftest::writeFile(QDir(dir).filePath(QStringLiteral("IX.CDX")), QByteArray(1024, '\0'));
    Conn c(dir, Format::FoxPro2);
    // Reads still work.
    EXPECT_EQ(c.scalar(QStringLiteral("select A from ix")).toLongLong(), 1);
    const std::string m = testenv::errorOf([&] { c.exec(QStringLiteral("insert into ix values (2)")); }).toStdString();
    EXPECT_NE(m.find("IX.CDX"), std::string::npos) << m;
    // The refused insert leaves every byte of the file as it was.
    EXPECT_EQ(dbftest::readFile(path), bytes);
    // Dropped by any spelling SQLite reads as this table, it says why not.
    for (const char *drop : {"drop table ix", "drop table \"main\".\"ix\"", "drop table if exists [IX]",
                             "/* c */ drop table main . `ix`", "drop table \"MAIN\".ix"}) {
        // Each spelling names the same table: plain, quoted schema and table, IF EXISTS with
        // brackets and an upper-case name, a comment with blanks around the dot, and an upper-case
        // schema. Each must be refused with the index file named.
        const std::string e = testenv::errorOf([&] { c.exec(QLatin1String(drop)); }).toStdString();
        EXPECT_NE(e.find("IX.CDX"), std::string::npos) << drop << " -> " << e;
    }
    EXPECT_EQ(dbftest::readFile(path), bytes);
}

// Opening: missing folder, upper-case file names, files that are not DBF.
TEST(DbfEngine, OpensFolderWithMixedFiles)
{
    sqlite3 *db = nullptr;
    // A bare in-memory handle, used only to attach to a folder that does not exist.
    sqlite3_open(":memory:", &db);
    EXPECT_NE(
        testenv::errorOf([&] { dbf::DbfEngine::attach(db, QStringLiteral("/nonexistent/qv-dbf"), Format::DBase4); })
            .toStdString()
            .find("not exists"),
        std::string::npos);
    sqlite3_close(db);

    const QString dir = testenv::makeTempDir(QStringLiteral("dbfmix"));
    {
        Conn c(dir, Format::FoxPro2);
        c.exec(QStringLiteral("create table upper (A Integer, M Memo)"));
        c.exec(QStringLiteral("insert into upper values (7, 'memo')"));
    }
    // Both files are renamed to upper case while SQL still says "upper". On a case-sensitive file
    // system the engine must still find the table and its memo.
    QDir(dir).rename(QStringLiteral("upper.dbf"), QStringLiteral("UPPER.DBF"));
    QDir(dir).rename(QStringLiteral("upper.fpt"), QStringLiteral("UPPER.FPT"));
    // A file with the .dbf extension but no table in it. Opening must skip it, log a warning
    // naming it, and list it in skippedFiles.
    dbftest::writeFile(QDir(dir).filePath(QStringLiteral("junk.dbf")), QByteArray("this is not a table"));
    TMemoryLogAppender log;
    // The appender is registered only around the opening, so only the messages of that open are
    // captured.
    TLog::GlobalLogger()->AddAppender(&log);
    Conn c(dir, Format::FoxPro2);
    TLog::GlobalLogger()->RemoveAppender(&log);
    EXPECT_TRUE(log.GetText().contains(QStringLiteral("junk.dbf: "))
                && log.GetText().contains(QStringLiteral("[warn]")))
        << log.GetText().toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("select M from upper where A = 7")).toString(), QStringLiteral("memo"));
    const QStringList skipped = dbf::DbfEngine::skippedFiles(c.db());
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].startsWith(QLatin1String("junk.dbf: "))) << skipped[0].toStdString();
}

// Through Qt's QSQLITE driver, as the data-access layer uses it: the engine
// attaches to the driver's own handle; bound QByteArray values are blobs.
TEST(DbfEngine, WorksOnAQtSqliteConnection)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfqt"));
    const QString name = testenv::uniqueName(QStringLiteral("dbfconn"));
    {
        // A QSQLITE connection under a unique name, so runs of this test do not clash with other
        // connections.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        // Here the layout is given by name, as a string, rather than as a Format value.
        dbf::DbfEngine::attach(db, dir, QStringLiteral("dfVisualFoxPro"));
        ASSERT_TRUE(
            dbf::DbfEngine::executeSpecial(db, QStringLiteral("create table qt1 (NAME Varchar(30), DATA Blob)")));
        // The explicit length of 9 keeps the leading NUL from ending the array, so the payload is
        // 4 raw bytes plus "jpeg?".
        const QByteArray payload("\x00\x01\x02\xFF"
                                 "jpeg?",
                                 9);
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into qt1 (NAME, DATA) values (?, ?)")));
        q.addBindValue(QStringLiteral("one"));
        q.addBindValue(payload);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("select NAME, DATA from qt1")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("one"));
        EXPECT_EQ(q.value(1).toByteArray(), payload);
        // An ordinary SELECT is not handled there, so the call returns false.
        EXPECT_FALSE(dbf::DbfEngine::executeSpecial(db, QStringLiteral("select 1")));
        // The scope ends before removeDatabase, because Qt expects no QSqlDatabase object for that
        // connection to be alive when it is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // 0x30, the same first byte as the Visual FoxPro entry of the layout list.
    EXPECT_EQ(quint8(dbftest::readFile(QDir(dir).filePath(QStringLiteral("qt1.dbf"))).at(0)), 0x30);
}

// Lookups by a character column (the import's "where name = :name") skip
// records by their bytes; they must find exactly what SQLite's own
// comparison finds.
TEST(DbfEngine, LookupByCharacterColumnFindsExactlyTheMatchingRows)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfeq"));
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("create table n (NAME Varchar(12), K Integer)"));
    // K runs from 1 to 8. "a.jpg" appears at K 1, 4 and 8, with a case variant at 2, a leading
    // blank at 3, a non-ASCII name at 5, numeric-looking text at 6 and NULL at 7.
    const QStringList names = {QStringLiteral("a.jpg"),
                               QStringLiteral("A.JPG"),
                               QStringLiteral(" a.jpg"),
                               QStringLiteral("a.jpg"),
                               QStringLiteral("é.jpg"),
                               QStringLiteral("15"),
                               QString(),
                               QStringLiteral("a.jpg")};
    for (int i = 0; i < names.size(); ++i)
        c.exec(QStringLiteral("insert into n values (?, ?)"),
               {names[i].isNull() ? QVariant() : QVariant(names[i]), i + 1});
    // Record 8 is deleted, so none of the lookups below may return it.
    c.exec(QStringLiteral("delete from n where K = 8"));
    struct Case {
        QString where;
        QVariantList binds;
        const char *keys;
    };
    // A trailing blank must not match the padded field. A text outside the code page matches
    // nothing and is not an error. The integer 15 finds "15". The empty string finds the row
    // inserted as NULL. COLLATE NOCASE also finds "A.JPG".
    const Case cases[] = {
        {QStringLiteral("NAME = ?"), {QStringLiteral("a.jpg")}, "1,4"},
        {QStringLiteral("NAME = ?"), {QStringLiteral("a.jpg ")}, ""},
        {QStringLiteral("NAME = ?"), {QStringLiteral(" a.jpg")}, "3"},
        {QStringLiteral("NAME = ?"), {QStringLiteral("é.jpg")}, "5"},
        {QStringLiteral("NAME = ?"), {QStringLiteral("日本")}, ""},
        {QStringLiteral("NAME = ?"), {15}, "6"},
        {QStringLiteral("NAME = ?"), {QStringLiteral("")}, "7"},
        {QStringLiteral("NAME = ? COLLATE NOCASE"), {QStringLiteral("a.jpg")}, "1,2,4"},
        {QStringLiteral("NAME = 'a.jpg' and K > 1"), {}, "4"},
    };
    for (const Case &k : cases) {
        const QString got = c.scalar(QStringLiteral("select group_concat(K) from (select K from n where ") + k.where
                                         + QStringLiteral(" order by K)"),
                                     k.binds)
                                .toString();
        EXPECT_EQ(got.toStdString(), k.keys)
            << k.where.toStdString() << " " << k.binds.value(0).toString().toStdString();
    }
    // Updating by a character key changes K 1 and 4 into 101 and 104. The deleted record 8 stays
    // hidden.
    c.exec(QStringLiteral("update n set K = K + 100 where NAME = ?"), {QStringLiteral("a.jpg")});
    EXPECT_EQ(c.scalar(QStringLiteral("select group_concat(K) from n")).toString(),
              QStringLiteral("101,2,3,104,5,6,7"));
}

// Changes are in the files at once: a ROLLBACK after a write is refused
// instead of pretending to undo it; one without writes is harmless. The
// header keeps the record count and the date of the last change.
TEST(DbfEngine, RollbackAfterWritesIsRefusedAndHeaderIsMaintained)
{
    const QDate before = QDate::currentDate(); // a run across midnight may write either day
    const QString dir = testenv::makeTempDir(QStringLiteral("dbftx"));
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("create table tx (A Integer)"));
    // BEGIN then ROLLBACK with no write in between must succeed.
    c.exec(QStringLiteral("begin"));
    c.exec(QStringLiteral("rollback"));
    c.exec(QStringLiteral("begin"));
    c.exec(QStringLiteral("insert into tx values (1)"));
    // After a write, both a full ROLLBACK and ROLLBACK TO a savepoint are refused.
    c.exec(QStringLiteral("savepoint s1"));
    EXPECT_NE(testenv::errorOf([&] { c.exec(QStringLiteral("rollback")); }).toStdString().find("ROLLBACK cannot undo"),
              std::string::npos);
    EXPECT_NE(
        testenv::errorOf([&] { c.exec(QStringLiteral("rollback to s1")); }).toStdString().find("ROLLBACK cannot undo"),
        std::string::npos);
    // SQLite's own guard refuses it too when the engine is bypassed.
    EXPECT_NE(sqlite3_exec(c.db(), "rollback", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NE(dbf::DbfEngine::lastRefusal(c.db()).indexOf(QLatin1String("ROLLBACK cannot undo")), -1);
    // COMMIT still works, and the insert is kept.
    c.exec(QStringLiteral("commit"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tx")).toLongLong(), 1);
    const QByteArray head = dbftest::readFile(QDir(dir).filePath(QStringLiteral("tx.dbf"))).left(8);
    const QDate after = QDate::currentDate();
    // Header bytes 1 to 3 hold the year minus 1900, the month and the day.
    const QDate written(int(quint8(head[1])) + 1900, int(quint8(head[2])), int(quint8(head[3])));
    EXPECT_TRUE(written >= before && written <= after) << written.toString(Qt::ISODate).toStdString();
    // The header's record count at offset 4 is 1.
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 4), 1u);
}

// Visual FoxPro nullable fields (the _NullFlags column) written by python's
// dbf read as NULL here and the other way round; integer, currency and
// date-time fields keep their binary layouts. Rows another program appends
// while the connection is open are seen by the next statement.
TEST(DbfEngine, VisualFoxProNullsAndRowsAppendedByAnotherProgram)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfvfp"));
    const QString path = QDir(dir).filePath(QStringLiteral("vn.dbf"));
    // Python writes a Visual FoxPro table. Four fields are nullable; cnt, amt and ts are integer,
    // currency and date-time fields with binary storage.
    dbftest::python(QStringLiteral(R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1], 'name C(10) null; qty N(5,0) null; born D null; notes M null; cnt I; amt Y; ts T null', dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('a', None, None, None, 5, 1.25, None))
t.append(('b', 7, None, 'm', -2, 0, dbf.DateTime(2020, 1, 2, 3, 4, 5)))
t.close()
)PY"),
                    {path});
    Conn c(dir, Format::VisualFoxPro);
    const auto cols =
        c.query(QStringLiteral("select group_concat(name || ' ' || type, ', ') from pragma_table_info('vn')"));
    // The hidden _NullFlags column does not appear among the columns, and the nullable fields show
    // their plain types.
    EXPECT_EQ(cols[0][0].toString().toStdString(),
              "NAME VARCHAR(10), QTY NUMERIC(5,0), BORN DATE, NOTES MEMO, CNT INTEGER, AMT CURRENCY, TS DATETIME");
    auto rows = c.query(QStringLiteral("select NAME, QTY, BORN, NOTES, CNT, AMT, TS from vn order by rowid"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("a"));
    EXPECT_FALSE(rows[0][1].isValid());
    EXPECT_FALSE(rows[0][3].isValid());
    EXPECT_EQ(rows[0][4].toLongLong(), 5);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 1.25);
    EXPECT_FALSE(rows[0][6].isValid());
    EXPECT_EQ(rows[1][1].toLongLong(), 7);
    EXPECT_EQ(rows[1][3].toString(), QStringLiteral("m"));
    EXPECT_EQ(rows[1][4].toLongLong(), -2);
    EXPECT_EQ(rows[1][6].toString(), QStringLiteral("2020-01-02 03:04:05"));

    // Inserts an explicit NULL NAME. The update then sets QTY and NOTES of 'b' to NULL.
    c.exec(QStringLiteral("insert into vn (NAME, QTY, BORN, CNT, AMT, TS) values (NULL, 12, '2021-05-06', 99, 10.5, "
                          "'2022-03-04 05:06:07')"));
    c.exec(QStringLiteral("update vn set QTY = NULL, NOTES = NULL where NAME = 'b'"));
    // Python appends a record while connection c is still open.
    dbftest::python(QStringLiteral(R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_WRITE)
t.append(('ext', 3, None, 'from python', 1, 2, None))
t.close()
)PY"),
                    {path});
    // The next statement on the open connection already sees python's record and its memo.
    EXPECT_EQ(c.scalar(QStringLiteral("select NOTES from vn where NAME = 'ext'")).toString(),
              QStringLiteral("from python"));
    // The engine's insert comes after python's record, as record 5.
    c.exec(QStringLiteral("insert into vn (NAME, CNT) values ('last', 4)"));

    const QByteArray out = dbftest::python(QStringLiteral(R"PY(
import sys, json, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
def n(v, f=lambda x: x):
    return None if v is None or type(v).__name__ == 'NullType' else f(v)
rows = [[n(r.name, str.strip), n(r.qty), n(r.born, str), n(r.notes), n(r.cnt), n(r.amt, float), n(r.ts, str)] for r in t]
t.close()
print(json.dumps(rows))
)PY"),
                                           {path});
    const QJsonArray r = QJsonDocument::fromJson(out).array();
    // Five records in this order: a, b, the engine's insert, ext, last. So the engine's insert is
    // r[2].
    ASSERT_EQ(r.size(), 5) << out.toStdString();
    const QJsonArray added = r[2].toArray();
    EXPECT_TRUE(added[0].isNull()) << out.toStdString();
    EXPECT_EQ(added[1].toInt(), 12);
    EXPECT_EQ(added[2].toString(), QStringLiteral("2021-05-06"));
    EXPECT_EQ(added[4].toInt(), 99);
    EXPECT_DOUBLE_EQ(added[5].toDouble(), 10.5);
    EXPECT_EQ(added[6].toString(), QStringLiteral("2022-03-04 05:06:07"));
    // b's QTY, set to NULL by the engine, must read as null in python too.
    EXPECT_TRUE(r[1].toArray()[1].isNull());
    EXPECT_EQ(r[4].toArray()[0].toString(), QStringLiteral("last"));
}

// The language driver byte decides the code page: a GBK table written by
// python's dbf reads as Chinese text and takes Chinese text back.
TEST(DbfEngine, MultiByteCodePageFromTheLanguageDriver)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfcp"));
    const QString path = QDir(dir).filePath(QStringLiteral("cn.dbf"));
    dbftest::python(QStringLiteral(R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1], 'name C(20); notes M', dbf_type='db3', codepage='cp936')
t.open(dbf.READ_WRITE)
t.append(('中文名称', '备注内容'))
t.close()
)PY"),
                    {path});
    {
        Conn c(dir, Format::DBase3);
        EXPECT_EQ(c.scalar(QStringLiteral("select NAME from cn")).toString(), QStringLiteral("中文名称"));
        // A lookup bound with Chinese text must match the stored bytes, so the bound value is
        // encoded with the table's code page.
        EXPECT_EQ(
            c.scalar(QStringLiteral("select NOTES from cn where NAME = ?"), {QStringLiteral("中文名称")}).toString(),
            QStringLiteral("备注内容"));
        // The new row is encoded with the code page taken from the file, for both the character
        // field and the memo.
        c.exec(QStringLiteral("insert into cn values (?, ?)"), {QStringLiteral("新的"), QStringLiteral("更长的备注")});
    }
    const QByteArray out = dbftest::python(QStringLiteral(R"PY(
import sys, json, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
print(json.dumps([[r.name.strip(), r.notes] for r in t]))
t.close()
)PY"),
                                           {path});
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(rows.size(), 2) << out.toStdString();
    EXPECT_EQ(rows[1].toArray()[0].toString(), QStringLiteral("新的"));
    EXPECT_EQ(rows[1].toArray()[1].toString(), QStringLiteral("更长的备注"));
}

// Damaged files (cut short, garbage in header, memo pointers past the end)
// give errors or the intact records, never a crash or bytes from outside.
TEST(DbfEngine, DamagedFilesFailSafely)
{
    const QString src = testenv::makeTempDir(QStringLiteral("dbfdmg"));
    {
        // A sound source table: five records with 300-character memos, from which the damaged
        // copies are made.
        Conn c(src, Format::FoxPro2);
        c.exec(QStringLiteral("create table t (NAME Varchar(10), N Numeric(6,1), M Memo)"));
        for (int i = 0; i < 5; ++i)
            c.exec(QStringLiteral("insert into t values (?, ?, ?)"),
                   {QStringLiteral("r%1").arg(i), i, QString(300, QLatin1Char('a' + i))});
    }
    const QByteArray dbf = dbftest::readFile(QDir(src).filePath(QStringLiteral("t.dbf")));
    const QByteArray fpt = dbftest::readFile(QDir(src).filePath(QStringLiteral("t.fpt")));
    QList<QPair<QByteArray, QByteArray>> variants;
    // Tables cut to lengths from nothing up to one byte short of the whole file.
    for (int cut : {0, 10, 31, 32, 64, 97, 98, int(dbf.size()) - 30, int(dbf.size()) - 1})
        variants.append({dbf.left(cut), fpt});
    // Single bytes set to FF: in the record count (4), the header and record length fields (8 to
    // 11), and in field descriptors.
    for (int pos : {4, 8, 9, 10, 11, 32 + 16, 64 + 16, 96 + 11}) {
        QByteArray broken = dbf;
        broken[pos] = char(0xFF);
        variants.append({broken, fpt});
    }
    // The table paired with a memo file cut to 600 bytes, then with no memo file at all.
    variants.append({dbf, fpt.left(600)});
    variants.append({dbf, QByteArray()});
    for (int i = 0; i < variants.size(); ++i) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfdmgv"));
        dbftest::writeFile(QDir(dir).filePath(QStringLiteral("t.dbf")), variants[i].first);
        // The null QByteArray of the last variant means no memo file is written. An empty but
        // non-null array would still create one.
        if (!variants[i].second.isNull())
            dbftest::writeFile(QDir(dir).filePath(QStringLiteral("t.fpt")), variants[i].second);
        Conn c(dir, Format::FoxPro2);
        // Each variant must give either at most five rows or an Exception with a message. Any
        // other exception or a crash fails the test.
        try {
            const auto rows = c.query(QStringLiteral("select * from t"));
            EXPECT_LE(rows.size(), 5) << "variant " << i;
        } catch (const Exception &e) {
            EXPECT_FALSE(e.message().isEmpty()) << "variant " << i;
        }
    }
}

namespace {
// A dBase 7 table (48-byte field descriptors) with one record and a memo.
void writeDBase7(const QString &dir, const QString &name, bool withAutoIncrement)
{
    // One field descriptor to write: name, type letter and length in bytes.
    struct F {
        const char *name;
        char type;
        int len;
    };
    QList<F> fields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"BORN", 'D', 8}, {"NOTES", 'M', 10}};
    // The '+' field adds 4 bytes to each record.
    if (withAutoIncrement)
        fields.append({"ID", '+', 4});
    // A 68-byte header, 48 bytes per field descriptor, and one terminator byte: 4 fields give 261
    // bytes, 5 give 309.
    const int headerLength = 68 + 48 * int(fields.size()) + 1;
    // 1 byte for the deletion flag plus the field lengths: 1 + 10 + 5 + 8 + 10 = 34, or 38 with
    // the '+' field.
    int recordLength = 1;
    for (const F &f : fields)
        recordLength += f.len;
    QByteArray h(headerLength, '\0');
    // Byte 0 is checked again after writes, when it must still be 0x8C.
    h[0] = char(0x8C);
    // Bytes 1 to 3 are the change date, in the layout the rollback test decodes.
    h[1] = char(120);
    h[2] = 1;
    h[3] = 2;
    // Record count, header length and record length, little-endian at offsets 4, 8 and 10, as
    // lastField reads them.
    qToLittleEndian<quint32>(1, h.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h.data() + 10);
    // Byte 29 and bytes 32 to 39 are header content the engine must keep. The test checks bytes 32
    // to 39 after the table has been changed.
    h[29] = char(0x57);
    memcpy(h.data() + 32, "DBWINUS0", 8);
    for (int i = 0; i < fields.size(); ++i) {
        // Names go in at the start of each 48-byte descriptor, zero-padded because h starts
        // zeroed. The type letter goes at byte 32 and the length at byte 33.
        char *d = h.data() + 68 + 48 * i;
        memcpy(d, fields[i].name, strlen(fields[i].name));
        d[32] = fields[i].type;
        d[33] = char(fields[i].len);
    }
    h[headerLength - 1] = 0x0D;
    // 34 bytes: a blank deletion flag, NAME in 10 bytes with é as the single byte E9, QTY
    // right-justified in 5, the date in 8, and memo block number 1 right-justified in 10.
    QByteArray rec = QByteArray(" ") + "Alpha \xE9   " + "   12" + "20200102" + "         1";
    if (withAutoIncrement)
        rec += QByteArray("\x80\x00\x00\x01", 4);
    dbftest::writeFile(QDir(dir).filePath(name + QStringLiteral(".dbf")), h + rec + "\x1A");
    // The memo file's 512-byte header: next free block 2 at offset 0, and a block size of 512 at
    // offset 20.
    QByteArray memo(512, '\0');
    qToLittleEndian<quint32>(2, memo.data());
    qToLittleEndian<quint16>(512, memo.data() + 20);
    // Block 1: the marker bytes, then the 32-bit length 13 (the 8-byte block header plus "hello"),
    // padded to 512 bytes.
    QByteArray block("\xFF\xFF\x08\x00", 4);
    block += QByteArray(4, '\0');
    qToLittleEndian<quint32>(8 + 5, block.data() + 4);
    block += "hello";
    block.append(QByteArray(512 - block.size(), '\0'));
    dbftest::writeFile(QDir(dir).filePath(name + QStringLiteral(".dbt")), memo + block);
}
}

// dBase 7 tables (what a "dBaseVII" logon of other programs writes) open;
// their binary numbers and time stamps show as bytes and make the table
// read-only, while tables without them can be changed.
TEST(DbfEngine, DBase7Tables)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbf7"));
    writeDBase7(dir, QStringLiteral("auto7"), true);
    writeDBase7(dir, QStringLiteral("plain7"), false);
    {
        Conn c(dir, Format::DBase4);
        for (const char *t : {"auto7", "plain7"}) {
            const auto rows = c.query(QStringLiteral("select NAME, QTY, BORN, NOTES from ") + QLatin1String(t));
            ASSERT_EQ(rows.size(), 1) << t;
            EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Alpha é"));
            EXPECT_EQ(rows[0][1].toLongLong(), 12);
            EXPECT_EQ(rows[0][2].toString(), QStringLiteral("2020-01-02"));
            EXPECT_EQ(rows[0][3].toString(), QStringLiteral("hello"));
        }
        // The '+' field comes back as its raw stored bytes and is typed BINARY(4).
        EXPECT_EQ(c.scalar(QStringLiteral("select ID from auto7")).toByteArray(), QByteArray("\x80\x00\x00\x01", 4));
        EXPECT_EQ(c.scalar(QStringLiteral("select type from pragma_table_info('auto7') where name = 'ID'")).toString(),
                  QStringLiteral("BINARY(4)"));
        const std::string m =
            testenv::errorOf([&] { c.exec(QStringLiteral("insert into auto7 (NAME) values ('x')")); }).toStdString();
        // A record in a table with a '+' field cannot be written. The error names the field with
        // its type letter.
        EXPECT_NE(m.find("ID (+)"), std::string::npos) << m;
        // plain7 has no '+' field, so it can be changed. Its memo grows to 626 characters, more
        // than the one block it had.
        c.exec(
            QStringLiteral("update plain7 set NOTES = ? where NAME = ?"),
            {QStringLiteral("a longer memo than before ") + QString(600, QLatin1Char('m')), QStringLiteral("Alpha é")});
        c.exec(QStringLiteral("insert into plain7 (NAME, QTY, NOTES) values ('Beta', 3, 'second')"));
    }
    Conn c(dir, Format::DBase4);
    // 626 = the 26-character prefix plus 600 'm'. Beta's memo "second" has 6 characters.
    EXPECT_EQ(c.scalar(QStringLiteral("select group_concat(NAME || ':' || QTY || ':' || length(NOTES)) from plain7"))
                  .toString(),
              QStringLiteral("Alpha é:12:626,Beta:3:6"));
    const QByteArray head = dbftest::readFile(QDir(dir).filePath(QStringLiteral("plain7.dbf")));
    EXPECT_EQ(quint8(head[0]), 0x8C);
    EXPECT_EQ(head.mid(32, 8), QByteArray("DBWINUS0"));
}

// Memo files of other programs fill their blocks to the last byte (one 1A
// after a dBase III memo, no trailer after a dBase IV memo). A rewritten
// memo reuses its blocks only when it fits in what is really there, and
// never spills into the next memo's block.
TEST(DbfEngine, RewrittenMemoNeverSpillsIntoTheNextMemo)
{
    struct Case {
        Format format;
        QByteArray firstBlock;  // memo of record 1, exactly one block
        QByteArray secondBlock; // memo of record 2 ("hello")
        int overflowLength;     // a new value that needs a second block
    };
    const QByteArray fill(504, 'a');
    QByteArray db4First("\xFF\xFF\x08\x00\x00\x02\x00\x00", 8); // length 512: header + 504 bytes
    db4First += fill;
    // In dBase III, block 1 is filled by 511 'a' and one 1A, and block 2 holds "hello" with two
    // 1A. In dBase IV, block 1's length field is exactly 512.
    const QList<Case> cases = {
        {Format::DBase3, QByteArray(511, 'a') + "\x1A", QByteArray("hello\x1A\x1A"), 511},
        {Format::DBase4, db4First, QByteArray("\xFF\xFF\x08\x00\x0D\x00\x00\x00hello", 13), 505},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(dbf::formatName(k.format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfspill"));
        {
            Conn c(dir, k.format);
            // Two records with empty memos, whose memo numbers are replaced by hand below.
            c.exec(QStringLiteral("create table t (ID Numeric(3,0), NOTES Memo)"));
            c.exec(QStringLiteral("insert into t (ID) values (1)"));
            c.exec(QStringLiteral("insert into t (ID) values (2)"));
        }
        // Point the records at blocks 1 and 2 of a memo file written by hand.
        const QString dbfPath = QDir(dir).filePath(QStringLiteral("t.dbf"));
        const QString dbtPath = QDir(dir).filePath(QStringLiteral("t.dbt"));
        QByteArray table = dbftest::readFile(dbfPath);
        // Two fields give a header of 32 + 2 × 32 + 1 = 97 bytes. A record is 1 + 3 + 10 = 14
        // bytes. Offset 4 skips the deletion flag and the 3-byte ID to reach the memo field.
        const int headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 3 + 10;
        table.replace(headerLength + 4, 10, "         1");
        table.replace(headerLength + recordLength + 4, 10, "         2");
        dbftest::writeFile(dbfPath, table);
        // The first 512 bytes of the engine's memo file are kept as its header. The next free
        // block is set to 3, because blocks 1 and 2 are taken.
        QByteArray memo = dbftest::readFile(dbtPath).left(512);
        qToLittleEndian<quint32>(3, memo.data());
        ASSERT_EQ(k.firstBlock.size(), 512);
        // Blocks 1 and 2 follow the header, so the file is 1536 bytes and block 2 starts at byte
        // 1024.
        memo += k.firstBlock + k.secondBlock + QByteArray(512 - k.secondBlock.size(), '\0');
        dbftest::writeFile(dbtPath, memo);

        Conn c(dir, k.format);
        ASSERT_EQ(c.scalar(QStringLiteral("select NOTES from t where ID = 2")).toString(), QStringLiteral("hello"));
        // Content that needs more gets new blocks; record 2's block stays as it was.
        const QString longer(k.overflowLength, QLatin1Char('b'));
        // In dBase IV, 505 characters plus the 8-byte block header make 513 bytes, one more than
        // block 1 holds.
        c.exec(QStringLiteral("update t set NOTES = ? where ID = 1"), {longer});
        // Block 2, at byte 1024, must still hold exactly what was written by hand.
        EXPECT_EQ(dbftest::readFile(dbtPath).mid(1024, k.secondBlock.size()), k.secondBlock);
        EXPECT_EQ(c.scalar(QStringLiteral("select NOTES from t where ID = 1")).toString(), longer);
        EXPECT_EQ(c.scalar(QStringLiteral("select NOTES from t where ID = 2")).toString(), QStringLiteral("hello"));
        // Content that fits goes back into its own block.
        const qint64 size = QFileInfo(dbtPath).size();
        // 100 characters fit in block 2, so the file size must not change.
        c.exec(QStringLiteral("update t set NOTES = ? where ID = 2"), {QString(100, QLatin1Char('c'))});
        EXPECT_EQ(QFileInfo(dbtPath).size(), size);
        EXPECT_EQ(c.scalar(QStringLiteral("select NOTES from t where ID = 2")).toString(),
                  QString(100, QLatin1Char('c')));
        EXPECT_EQ(c.scalar(QStringLiteral("select NOTES from t where ID = 1")).toString(), longer);
    }
}

using testenv::FileSizeLimit;

// A write the disk refuses fails the statement and leaves the table and memo
// files exactly as they were; the next write stores its own values.
TEST(DbfEngine, FailedWritesLeaveTheFilesAsTheyWere)
{
    for (Format format : {Format::DBase3, Format::DBase4, Format::FoxPro2}) {
        SCOPED_TRACE(dbf::formatName(format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbffull"));
        Conn c(dir, format);
        c.exec(QStringLiteral("create table t (NAME Varchar(200), NOTES Memo)"));
        for (int i = 0; i < 3; ++i)
            c.exec(QStringLiteral("insert into t values (?, ?)"),
                   {QStringLiteral("row%1").arg(i), QStringLiteral("memo%1").arg(i)});
        const QString dbfPath = QDir(dir).filePath(QStringLiteral("t.dbf"));
        // FoxPro 2 keeps memos in .fpt, and both dBase layouts in .dbt.
        const QString memoPath =
            QDir(dir).filePath(format == Format::FoxPro2 ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt"));
        const QByteArray dbfBefore = dbftest::readFile(dbfPath);
        const QByteArray memoBefore = dbftest::readFile(memoPath);

        struct Attempt {
            const char *what;
            qint64 limit;
            QString sql;
            QVariantList binds;
        };
        // Memo size + 300 lets only part of a 5000-character memo reach the file. Memo size itself
        // leaves no room for a memo that grows. Table size + 100 is less than one new record,
        // whose NAME field alone is 200 bytes.
        const QList<Attempt> attempts = {
            {"memo cut short",
             memoBefore.size() + 300,
             QStringLiteral("insert into t values ('big', ?)"),
             {QString(5000, QLatin1Char('y'))}},
            {"memo refused",
             memoBefore.size(),
             QStringLiteral("update t set NOTES = ? where NAME = 'row1'"),
             {QString(3000, QLatin1Char('z'))}},
            {"record cut short",
             dbfBefore.size() + 100,
             QStringLiteral("insert into t (NAME) values (?)"),
             {QString(150, QLatin1Char('x'))}},
        };
        for (const Attempt &a : attempts) {
            SCOPED_TRACE(a.what);
            {
                // The size limit holds only inside this block, and the file comparisons after it
                // run without it.
                FileSizeLimit full(a.limit);
                EXPECT_THROW(c.exec(a.sql, a.binds), Exception);
            }
            EXPECT_EQ(dbftest::readFile(dbfPath), dbfBefore);
            EXPECT_EQ(dbftest::readFile(memoPath), memoBefore);
        }

        // After the failures, the next writes must succeed and store their own values, not bytes
        // left by a failed write.
        c.exec(QStringLiteral("insert into t values ('after', 'after memo')"));
        c.exec(QStringLiteral("update t set NOTES = 'changed' where NAME = 'row1'"));
        const QString expected = QStringLiteral("row0:memo0,row1:changed,row2:memo2,after:after memo");
        EXPECT_EQ(c.scalar(QStringLiteral("select group_concat(NAME || ':' || NOTES) from t")).toString(), expected);
        QStringList seen;
        // dbfread must see the same four records, so the files are consistent on disk as well.
        for (const QJsonValue &r : dumpWithDbfread(dbfPath)[QStringLiteral("records")].toArray())
            seen << r[0].toString() + QLatin1Char(':') + r[1].toString();
        EXPECT_EQ(seen.join(QLatin1Char(',')), expected);
    }
}

namespace {
// A dBase IV table with an 8-byte field of the given type whose records hold
// the stored bytes of the cases as another program left them; the values the
// engine reads from it, in record order.
QVariantList readStoredField(const QString &type, const QList<QPair<QByteArray, QVariant>> &cases)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbffield"));
    {
        Conn c(dir, Format::DBase4);
        c.exec(QStringLiteral("create table t (I Numeric(3,0), X %1)").arg(type));
        for (int i = 0; i < cases.size(); ++i)
            c.exec(QStringLiteral("insert into t (I) values (?)"), {i});
    }
    const QString path = QDir(dir).filePath(QStringLiteral("t.dbf"));
    QByteArray table = dbftest::readFile(path);
    // The header is 97 bytes and a record is 1 + 3 + 8 = 12 bytes. Offset 4 in a record is the
    // start of X.
    const int headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 3 + 8;
    for (int i = 0; i < cases.size(); ++i)
        table.replace(headerLength + i * recordLength + 4, 8, cases[i].first);
    dbftest::writeFile(path, table);
    Conn c(dir, Format::DBase4);
    QVariantList values;
    for (const QVariantList &row : c.query(QStringLiteral("select I, X from t order by I")))
        values << row[1];
    return values;
}
}

// Date fields as other programs leave them: ISO text for real dates, NULL
// for blank or zero, the stored text for what is no date.
TEST(DbfEngine, DateFieldsReadAsStored)
{
    // Invalid dates such as 2021-02-29 and month 13 keep their stored text. Blanks around "2020"
    // are trimmed. All zeros or all blanks read as NULL.
    const QList<QPair<QByteArray, QVariant>> cases = {
        {"20200229", QStringLiteral("2020-02-29")},
        {"00010101", QStringLiteral("0001-01-01")},
        {"99991231", QStringLiteral("9999-12-31")},
        {"19991231", QStringLiteral("1999-12-31")},
        {"20210229", QStringLiteral("20210229")},
        {"20201301", QStringLiteral("20201301")},
        {"20200100", QStringLiteral("20200100")},
        {"00000102", QStringLiteral("00000102")},
        {"2020-1-2", QStringLiteral("2020-1-2")},
        {"  2020  ", QStringLiteral("2020")},
        {"00000000", QVariant()},
        {"        ", QVariant()},
    };
    const QVariantList values = readStoredField(QStringLiteral("Date"), cases);
    ASSERT_EQ(values.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(values[i], cases[i].second) << cases[i].first.constData();
}

// Number fields as other programs leave them: whole numbers as integers,
// decimals (point or comma) as reals, blank or overflow stars as NULL, and
// the stored text for what is no number.
TEST(DbfEngine, NumberFieldsReadAsStored)
{
    // A comma counts as the decimal point only when there is one: "1,50" gives 1.5 while "1,2,3"
    // stays text. Stars filling the field read as NULL.
    const QList<QPair<QByteArray, QVariant>> cases = {
        {"      12", qlonglong(12)},
        {"     -7 ", qlonglong(-7)},
        {"   12.50", 12.5},
        {"   -3.00", -3.0},
        {"    1,50", 1.5},
        {"   1e+03", 1000.0},
        {"********", QVariant()},
        {"        ", QVariant()},
        {"  abc   ", QStringLiteral("abc")},
        {"  12 34 ", QStringLiteral("12 34")},
        {"  1,2,3 ", QStringLiteral("1,2,3")},
    };
    const QVariantList values = readStoredField(QStringLiteral("Numeric(8,2)"), cases);
    ASSERT_EQ(values.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        // The type is checked as well as the value: "-3.00" must come back as a double even though
        // it is whole, and "12" as an integer.
        EXPECT_EQ(values[i].typeId(), cases[i].second.typeId()) << cases[i].first.constData();
        EXPECT_EQ(values[i], cases[i].second) << cases[i].first.constData();
    }
}

// dBase III memos (text up to the end mark) of every size around the pieces
// they are read in read back whole, in the engine and in dbfread.
TEST(DbfEngine, DBase3MemosOfEverySizeReadBackWhole)
{
    // Sizes just below, at and above the 512-byte blocks: one block (510 to 512), two (1023),
    // three (1534 to 1536) and seven (3582 to 3584), plus 600 KiB + 5 bytes.
    const QList<int> sizes = {0, 1, 509, 510, 511, 512, 1023, 1534, 1535, 1536, 3582, 3583, 3584, 600 * 1024 + 5};
    const QString dir = testenv::makeTempDir(QStringLiteral("dbf3memo"));
    QStringList texts;
    for (int size : sizes) {
        QString t(size, QLatin1Char(' '));
        // The letter depends on both the position and the size, so a memo read from the wrong
        // place, or cut short, compares unequal.
        for (int i = 0; i < size; ++i)
            t[i] = QLatin1Char(char('a' + (i * 7 + size) % 26));
        texts << t;
    }
    {
        Conn c(dir, Format::DBase3);
        c.exec(QStringLiteral("create table t (I Numeric(3,0), M Memo)"));
        for (int i = 0; i < texts.size(); ++i)
            c.exec(QStringLiteral("insert into t values (?, ?)"), {i, texts[i]});
    }
    Conn c(dir, Format::DBase3);
    const auto rows = c.query(QStringLiteral("select I, M from t order by I"));
    ASSERT_EQ(rows.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(rows[i][1].toString(), texts[i]) << "size " << sizes[i];
    const QJsonArray records =
        dumpWithDbfread(QDir(dir).filePath(QStringLiteral("t.dbf")))[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), texts.size());
    // dbfread must find the same end of each memo as the engine does.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(records[i][1].toString(), texts[i]) << "size " << sizes[i];
}
