// The data-access layer against the live servers: every backend gets the
// same table and the same checks.
#include "platform/dac/UniMetaData.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniScript.h"
#include "support/LiveServers.h"
#include "support/QtPrinters.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <memory>

namespace {

using testenv::Backend;

// The type the id column reads back as: SQLite's integer is 64 bits wide.
TFieldType expectedIdType(const Backend &b)
{
    // Only the exact label "SQLite" gets the 64-bit type. Every other label, OdbcSqlite included,
    // expects ftInteger.
    return QLatin1String(b.label) == QLatin1String("SQLite") ? ftLargeint : ftInteger;
}

std::unique_ptr<TUniConnection> connect(const Backend &b)
{
    // Only the native SQLite label gets a database file, "t.db" in a fresh temp directory, so each
    // of its tests starts from an empty database. Every other backend is passed an empty path.
    const QString sqliteFile = QLatin1String(b.label) == QLatin1String("SQLite")
        ? QDir(testenv::makeTempDir(QStringLiteral("sqlite"))).filePath(QStringLiteral("t.db"))
        : QString();
    return testenv::connect(b, sqliteFile);
}

QString q(const Backend &b, const QString &name)
{
    // Wraps the name in the backend's quote character without doubling anything inside it. Names
    // passed here must not contain that character.
    return QChar::fromLatin1(b.quote) + name + QChar::fromLatin1(b.quote);
}

QByteArray binaryValue(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes every call with the same size return the same bytes. The size must be
    // at least 1 because the first and last bytes are written directly.
    QRandomGenerator gen(42);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    // Zero bytes at the start, middle and end catch any path that treats the value as a C string.
    // For size 5242880 they land at 0, 2621440 and 5242879.
    bytes[0] = 0;
    bytes[size / 2] = 0;
    bytes[size - 1] = 0;
    return bytes;
}

// Mixes characters outside Latin-1, an emoji outside the Basic Multilingual Plane, CR LF, a tab
// and both quote kinds. Any loss of encoding, line ending or quoting shows up as a mismatch.
const QString kText = QString::fromUtf8("Grüße aus Köln – 日本語テキスト 😀\r\nzweite Zeile\t'quoted' \"x\"");

// Each test gets a fresh connection and a table under a unique name. Its column types come from
// the backend: id, "file name", data, größe and d. TearDown drops the table only while the
// connection is still up.
class LiveBackend : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        conn = connect(GetParam());
        table = testenv::uniqueName(QStringLiteral("dac"));
        const Backend &b = GetParam();
        // "file name" (with a space) and größe (non-ASCII) are quoted with the backend's quote
        // character, so every statement below must quote them the same way.
        conn->ExecSQL(QStringLiteral("create table %1 (id %2 not null primary key, %3 %4, data %5, %6 %7, d %8)")
                          .arg(table, QString::fromLatin1(b.intType), q(b, QStringLiteral("file name")),
                               QString::fromLatin1(b.nameType), QString::fromLatin1(b.blobType),
                               q(b, QString::fromUtf8("größe")), QString::fromLatin1(b.clobType),
                               QString::fromLatin1(b.dateType)));
    }
    void TearDown() override
    {
        if (conn && conn->Connected())
            conn->ExecSQL(QStringLiteral("drop table %1").arg(table));
    }
    std::unique_ptr<TUniConnection> conn;
    QString table;
};

} // namespace

TEST_P(LiveBackend, LargeBinaryAndNonAsciiTextRoundTripByteExactThroughParameters)
{
    const Backend &b = GetParam();
    // 5 MiB of seeded bytes, written to a file so the parameter is loaded from disk rather than
    // from memory.
    const QByteArray blob = binaryValue(5 * 1024 * 1024);
    const QString dir = testenv::makeTempDir(QStringLiteral("rt"));
    const QString source = QDir(dir).filePath(QStringLiteral("in.bin"));
    ASSERT_TRUE(testenv::writeFile(source, blob));
    TUniQuery ins(conn.get());
    // The quoted :"file name" lets a parameter name hold a space. Together with :größe it still
    // gives five parameters.
    ins.SetSQL(QStringLiteral("insert into %1 (id, %2, data, %3, d) values (:id, :\"file name\", :data, :größe, :d)")
                   .arg(table, q(b, QStringLiteral("file name")), q(b, QString::fromUtf8("größe"))));
    ASSERT_EQ(ins.Params().Count(), 5);
    ins.Prepare();
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    // The upper-case lookup finds the parameter declared as "file name", so parameter names are
    // matched without regard to case.
    ins.ParamByName(QStringLiteral("FILE NAME")).SetAsString(QString::fromUtf8("Ärger.txt"));
    ins.ParamByName(QStringLiteral("data")).LoadFromFile(source, ftBlob);
    // The text goes in as UTF-8 bytes typed as a memo, not as a QString.
    ins.ParamByName(QString::fromUtf8("größe")).LoadFromBytes(kText.toUtf8(), ftMemo);
    // A leap day, so a date taken apart and rebuilt incorrectly would fail to match.
    ins.ParamByName(QStringLiteral("d")).SetAsDate(QDate(2024, 2, 29));
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
    // Re-executed prepared statement with a NULL large value.
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(2);
    // Only id, data and größe change, so row 2 keeps the file name and date bound for row 1 while
    // its two large values are NULL.
    ins.ParamByName(QStringLiteral("data")).Clear();
    ins.ParamByName(QString::fromUtf8("größe")).Clear();
    ins.ExecSQL();

    // Text parameters are stored with their exact length: a literal finds them.
    TUniQuery lit(conn.get());
    // Comparing against a literal rather than a parameter shows the stored text carries no padding
    // or extra bytes.
    lit.SetSQL(
        QStringLiteral("select id from %1 where %2 = 'Ärger.txt'").arg(table, q(b, QStringLiteral("file name"))));
    lit.Open();
    ASSERT_FALSE(lit.Eof());
    EXPECT_EQ(lit.Fields()[0].AsInteger(), 1);

    TUniQuery sel(conn.get());
    sel.SetUniDirectional(true);
    sel.SetSQL(QStringLiteral("select id, %1, data, %2, d from %3 order by id")
                   .arg(q(b, QStringLiteral("file name")), q(b, QString::fromUtf8("größe")), table));
    sel.Open();
    ASSERT_FALSE(sel.Eof());
    // On failure the message lists every field name joined by "|", to show how the non-ASCII
    // column name came back.
    ASSERT_TRUE(sel.FindField(QString::fromUtf8("größe"))) << sel.Fields().Names().join(u'|').toStdString();
    EXPECT_EQ(sel.FieldByName(QStringLiteral("id")).AsInteger(), 1);
    EXPECT_EQ(sel.FieldByName(QStringLiteral("file name")).AsString(), QString::fromUtf8("Ärger.txt"));
    // Size is checked on its own first so a truncation shows as a clear size difference before the
    // byte comparison.
    const QByteArray back = sel.FieldByName(QStringLiteral("data")).AsBytes();
    EXPECT_EQ(back.size(), blob.size());
    EXPECT_TRUE(back == blob);
    EXPECT_EQ(sel.FieldByName(QString::fromUtf8("größe")).AsString(), kText);
    EXPECT_EQ(sel.FieldByName(QStringLiteral("d")).AsDateTime().date(), QDate(2024, 2, 29));
    const QString target = QDir(dir).filePath(QStringLiteral("out.bin"));
    // SaveToFile must write exactly the bytes that AsBytes returned for the same field.
    sel.FieldByName(QStringLiteral("data")).SaveToFile(target);
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll() == blob);
    sel.Next();
    ASSERT_FALSE(sel.Eof());
    // Row 2's cleared parameters must read back as NULL, not as empty values.
    EXPECT_TRUE(sel.FieldByName(QStringLiteral("data")).IsNull());
    EXPECT_TRUE(sel.FieldByName(QString::fromUtf8("größe")).IsNull());
    sel.Next();
    EXPECT_TRUE(sel.Eof());
}

TEST_P(LiveBackend, FieldTypesComeFromTheNativeColumnTypes)
{
    const Backend &b = GetParam();
    TUniQuery sel(conn.get());
    // "where 1=0" returns no rows but still describes the columns, so the field types come from
    // the column declarations alone.
    sel.SetSQL(QStringLiteral("select id, %1, data, %2, d from %3 where 1=0")
                   .arg(q(b, QStringLiteral("file name")), q(b, QString::fromUtf8("größe")), table));
    sel.Execute();
    ASSERT_TRUE(sel.IsQuery());
    EXPECT_TRUE(sel.Eof());
    ASSERT_EQ(sel.FieldCount(), 5);
    // Expected types by position are: id by backend, the name column ftString, data ftBlob, größe
    // ftMemo and d ftDate.
    EXPECT_EQ(FieldTypeName(sel.Fields()[0].DataType()), FieldTypeName(expectedIdType(b)));
    EXPECT_EQ(FieldTypeName(sel.Fields()[1].DataType()), QStringLiteral("ftString"));
    EXPECT_EQ(FieldTypeName(sel.Fields()[2].DataType()), QStringLiteral("ftBlob"));
    EXPECT_EQ(FieldTypeName(sel.Fields()[3].DataType()), QStringLiteral("ftMemo"));
    EXPECT_EQ(FieldTypeName(sel.Fields()[4].DataType()), QStringLiteral("ftDate"));
    // Memo columns count as blobs too; only the short string column does not.
    EXPECT_TRUE(sel.Fields()[2].IsBlob());
    EXPECT_TRUE(sel.Fields()[3].IsBlob());
    EXPECT_FALSE(sel.Fields()[1].IsBlob());

    // With UseUnicode the text kinds turn wide.
    conn->SpecificOptions().SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    sel.Execute();
    EXPECT_EQ(FieldTypeName(sel.Fields()[1].DataType()), QStringLiteral("ftWideString"));
    EXPECT_EQ(FieldTypeName(sel.Fields()[3].DataType()), QStringLiteral("ftWideMemo"));
}

TEST_P(LiveBackend, ScriptStopsAtTheFirstFailingStatementWithItsMessage)
{
    TUniScript script(conn.get());
    // The third statement names a missing table. The first two must run, and the fourth must never
    // run.
    script.SetSQL(QStringLiteral("insert into %1 (id) values (10);\n"
                                 "insert into %1 (id) values (11);\n"
                                 "insert into no_such_table_qv (id) values (1);\n"
                                 "insert into %1 (id) values (12);\n")
                      .arg(table));
    try {
        script.Execute();
        FAIL() << "the script did not fail";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table_qv"), Qt::CaseInsensitive)) << e.what();
    }
    // The two inserts before the failure remain in the table, as the count of 2 below shows.
    EXPECT_EQ(script.ExecutedCount(), 2);
    TUniQuery count(conn.get());
    count.SetSQL(QStringLiteral("select count(*) from %1").arg(table));
    count.Open();
    EXPECT_EQ(count.Fields()[0].AsInteger(), 2);

    // A handler that aborts stops quietly; one that continues runs the rest.
    QString seen;
    // The handler records the message and asks to continue, so the failing first statement is
    // skipped and the insert of 13 still runs.
    script.SetOnError([&seen](TUniScript &, const EDatabaseError &e, const QString &, TErrorAction &action) {
        seen = e.message();
        action = eaContinue;
    });
    script.SetSQL(
        QStringLiteral("insert into no_such_table_qv (id) values (1);\ninsert into %1 (id) values (13)").arg(table));
    script.Execute();
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(script.Completed());
    count.Open();
    // 2 rows from before plus row 13 make 3.
    EXPECT_EQ(count.Fields()[0].AsInteger(), 3);
}

TEST_P(LiveBackend, RecordCountByCountQueryAndMetadataLists)
{
    const Backend &b = GetParam();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (1)").arg(table));
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (2)").arg(table));
    // A two-column index in the order "file name", d. The IndexColumns check below expects that
    // same order.
    conn->ExecSQL(QStringLiteral("create index %1_ix on %1 (%2, d)").arg(table, q(b, QStringLiteral("file name"))));

    TUniQuery sel(conn.get());
    sel.SetUniDirectional(true);
    // With QueryRecCount on a forward-only query, RecordCount must give 2 while the rows are still
    // unread. The loop then checks that all rows remain available.
    sel.Options().QueryRecCount = true;
    sel.SetSQL(QStringLiteral("select id from %1 where id >= :low order by id").arg(table));
    sel.ParamByName(QStringLiteral("low")).SetAsInteger(1);
    sel.Open();
    EXPECT_EQ(sel.RecordCount(), 2);
    // The count did not disturb the open forward-only result.
    int rows = 0;
    for (; !sel.Eof(); sel.Next())
        ++rows;
    EXPECT_EQ(rows, 2);

    TUniMetaData md(conn.get());
    md.SetMetaDataKind(QStringLiteral("Tables"));
    // Restricting to TABLE_TYPE "TABLE" must still list the fixture's table.
    md.Restrictions().SetValue(QStringLiteral("TABLE_TYPE"), QStringLiteral("TABLE"));
    md.Open();
    QStringList tables;
    for (; !md.Eof(); md.Next())
        tables << md.FieldByName(QStringLiteral("TABLE_NAME")).AsString();
    EXPECT_TRUE(tables.contains(table)) << tables.join(u',').toStdString();

    md.SetMetaDataKind(QStringLiteral("Columns"));
    // Clearing first drops the TABLE_TYPE restriction, which does not apply to columns.
    md.Restrictions().Clear();
    md.Restrictions().SetValue(QStringLiteral("TABLE_NAME"), table);
    md.Open();
    QStringList columns;
    QString nameType, nameLength, idNullable;
    for (; !md.Eof(); md.Next()) {
        const QString column = md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
        columns << column;
        if (column == u"file name") {
            nameType = md.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
            nameLength = md.FieldByName(QStringLiteral("DATA_LENGTH")).AsString();
        }
        if (column == u"id")
            idNullable = md.FieldByName(QStringLiteral("NULLABLE")).AsString();
    }
    // Columns come back in declaration order under their unquoted names.
    EXPECT_EQ(columns,
              QStringList({QStringLiteral("id"), QStringLiteral("file name"), QStringLiteral("data"),
                           QString::fromUtf8("größe"), QStringLiteral("d")}));
    EXPECT_TRUE(nameType.contains(QStringLiteral("varchar"))) << nameType.toStdString();
    // The name column's declared length must read back as the text "200", so every backend's
    // nameType must declare 200.
    EXPECT_EQ(nameLength, QStringLiteral("200"));
    // The id column is declared not null, so NULLABLE reads "0".
    EXPECT_EQ(idNullable, QStringLiteral("0"));

    // The TABLE_NAME restriction set for Columns is still in force here and for Indexes and
    // SpecialColumns below.
    md.SetMetaDataKind(QStringLiteral("IndexColumns"));
    md.Open();
    QStringList indexColumns;
    for (; !md.Eof(); md.Next())
        if (md.FieldByName(QStringLiteral("INDEX_NAME")).AsString() == table + QStringLiteral("_ix"))
            indexColumns << md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
    EXPECT_EQ(indexColumns, QStringList({QStringLiteral("file name"), QStringLiteral("d")}));

    md.SetMetaDataKind(QStringLiteral("Indexes"));
    md.Open();
    bool found = false;
    for (; !md.Eof(); md.Next())
        if (md.FieldByName(QStringLiteral("INDEX_NAME")).AsString() == table + QStringLiteral("_ix")) {
            found = true;
            // The index was created without unique, so UNIQUE must be false.
            EXPECT_FALSE(md.FieldByName(QStringLiteral("UNIQUE")).AsBoolean());
        }
    EXPECT_TRUE(found);

    md.SetMetaDataKind(QStringLiteral("SpecialColumns"));
    md.Open();
    // The primary key id must be the first special column reported.
    ASSERT_FALSE(md.Eof());
    EXPECT_EQ(md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString(), QStringLiteral("id"));
}

TEST_P(LiveBackend, TransactionsAndSavepointsUndoWork)
{
    // Row 1 is inserted before the savepoint and row 2 after it. Rolling back to the savepoint and
    // committing keeps only row 1.
    conn->StartTransaction();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (1)").arg(table));
    conn->Savepoint(QStringLiteral("sp1"));
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (2)").arg(table));
    conn->RollbackToSavepoint(QStringLiteral("sp1"));
    conn->Commit();
    // After Commit the connection must no longer count a transaction of its own as open.
    EXPECT_FALSE(conn->OwnTransactionOpen());
    conn->StartTransaction();
    conn->ExecSQL(QStringLiteral("insert into %1 (id) values (3)").arg(table));
    // Row 3 is rolled back with its whole transaction, so the select below must find exactly one
    // row, id 1.
    conn->Rollback();
    TUniQuery sel(conn.get());
    sel.SetSQL(QStringLiteral("select id from %1").arg(table));
    sel.Open();
    ASSERT_FALSE(sel.Eof());
    EXPECT_EQ(sel.Fields()[0].AsInteger(), 1);
    sel.Next();
    EXPECT_TRUE(sel.Eof());
}

TEST_P(LiveBackend, FailingStatementsRaiseTheServersMessage)
{
    EXPECT_FALSE(conn->ServerVersion().isEmpty());
    TUniQuery sel(conn.get());
    sel.SetSQL(QStringLiteral("select nope_column from %1").arg(table));
    try {
        sel.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        // The server's message must name the unknown column, compared without regard to case.
        EXPECT_TRUE(e.message().contains(QStringLiteral("nope_column"), Qt::CaseInsensitive)) << e.what();
    }
    // A failed Open leaves the query inactive.
    EXPECT_FALSE(sel.Active());
    // The query has no parameters, so looking up any name raises instead of returning something.
    EXPECT_THROW(sel.ParamByName(QStringLiteral("missing")), EDatabaseError);
}

TEST_P(LiveBackend, TextWithAByteOrderMarkKeepsItsBytes)
{
    const Backend &b = GetParam();

    // The value starts with a UTF-8 byte-order mark and has CR LF line ends. All of it must come
    // back byte for byte on both read paths, with the mark kept.
    const QByteArray withBom("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a>\xC3\xA9t\xC3\xA9</a>\r\n");
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral("insert into %1 (id, %2) values (:id, :t)").arg(table, q(b, QString::fromUtf8("größe"))));
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    ins.ParamByName(QStringLiteral("t")).LoadFromBytes(withBom, ftMemo);
    ins.ExecSQL();
    for (const bool forwardOnly : {false, true}) {
        TUniQuery sel(conn.get());
        sel.SetUniDirectional(forwardOnly);
        sel.SetSQL(QStringLiteral("select %1 from %2").arg(q(b, QString::fromUtf8("größe")), table));
        sel.Open();
        EXPECT_EQ(sel.Fields()[0].AsBytes(), withBom) << "forward only: " << forwardOnly;
    }
}

// Text holding a NUL character is stored whole (SQLite, MariaDB, their ODBC
// sources) or refused with a clear error (PostgreSQL's text cannot hold it),
// never stored cut while the insert reports success; what is stored reads
// back whole.
TEST_P(LiveBackend, TextWithANulCharacterIsKeptWholeOrRefused)
{
    const Backend &b = GetParam();
    const QString label = QString::fromLatin1(b.label);
    // Both PostgreSQL labels, native and ODBC, are expected to refuse. Every other backend must
    // store the values.
    const bool refuses = label.contains(u"Postgre");
    const QString column = q(b, QString::fromUtf8("größe"));
    // The stored bytes, seen by the server itself rather than through the driver.
    const QString hexOf = label.contains(u"Postgre") ? QStringLiteral("encode(convert_to(%1, 'UTF8'), 'hex')")
                                                     : QStringLiteral("hex(%1)");
    // A NUL between letters, a lone NUL, and 11 bytes of multi-byte sequences with a NUL in the
    // middle and one at the end.
    const QByteArray values[] = {QByteArray("a\0b", 3), QByteArray("\0", 1),
                                 QByteArray("\xC3\xA9\0x\xE2\x82\xAC\xF0\x9F\x98\x80\0", 11)};
    int id = 0;
    for (const QByteArray &value : values) {
        // ids run 1 to 3, one row per value, so each check below selects only its own row.
        ++id;
        TUniQuery ins(conn.get());
        ins.SetSQL(QStringLiteral("insert into %1 (id, %2) values (:id, :t)").arg(table, column));
        ins.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        ins.ParamByName(QStringLiteral("t")).LoadFromBytes(value, ftMemo);
        bool stored = true;
        try {
            ins.ExecSQL();
        } catch (const EDatabaseError &e) {
            stored = false;
            // Only the ODBC labels must give the wording about a NUL character and a text column.
            // The native PostgreSQL driver may word its refusal differently.
            if (label.startsWith(u"Odbc")) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("NUL character"))
                            && e.message().contains(QStringLiteral("text column")))
                    << e.message().toStdString();
            }
        }
        EXPECT_EQ(stored, !refuses) << "value " << id;
        TUniQuery raw(conn.get());
        raw.SetSQL(QStringLiteral("select %1 from %2 where id = %3").arg(hexOf.arg(column), table).arg(id));
        raw.Open();
        if (!stored) {
            // A refused insert must leave no row at all, not a shortened one.
            EXPECT_TRUE(raw.Eof()) << "value " << id << ": a refused value left a row";
            continue;
        }
        ASSERT_FALSE(raw.Eof()) << "value " << id;
        // PostgreSQL's encode gives lower-case hex and SQLite's hex gives upper case. Lower-casing
        // matches either against QByteArray::toHex, which is lower case.
        EXPECT_EQ(raw.Fields()[0].AsString().toLower(), QString::fromLatin1(value.toHex())) << "value " << id;
        // The SQLite ODBC driver hands text out as C strings: what follows a
        // NUL cannot come through it.
        if (label == u"OdbcSqlite")
            continue;
        for (const bool forwardOnly : {false, true}) {
            TUniQuery sel(conn.get());
            sel.SetUniDirectional(forwardOnly);
            sel.SetSQL(QStringLiteral("select %1 from %2 where id = %3").arg(column, table).arg(id));
            sel.Open();
            ASSERT_FALSE(sel.Eof());
            EXPECT_EQ(sel.Fields()[0].AsBytes(), value) << "value " << id << ", forward only: " << forwardOnly;
            EXPECT_EQ(sel.Fields()[0].AsString(), QString::fromUtf8(value)) << "value " << id;
        }
    }
}

// Values longer than one read chunk (64 KB) arrive in pieces; a four-byte
// character lands on every boundary, and empty values stay empty, not NULL.
TEST_P(LiveBackend, LongTextAndEmptyValuesReadBackExactly)
{
    const Backend &b = GetParam();
    QString longText;
    // Lines of increasing number, each holding a four-byte character, are appended until the text
    // reaches 200000 UTF-16 units. At several bytes per character the UTF-8 form is well over
    // three 64 KB chunks.
    while (longText.size() < 200000)
        longText += QString::fromUtf8("ab\xC3\xA9\xF0\x9F\x98\x80 Zeile ") + QString::number(longText.size()) + u'\n';
    // 200001 bytes is more than three 64 KB chunks (196608 bytes), so the last piece is a partial
    // fourth chunk.
    const QByteArray longBlob = binaryValue(200001);
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral("insert into %1 (id, data, %2) values (:id, :data, :t)")
                   .arg(table, q(b, QString::fromUtf8("größe"))));
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(1);
    ins.ParamByName(QStringLiteral("data")).SetAsBlob(longBlob);
    ins.ParamByName(QStringLiteral("t")).LoadFromBytes(longText.toUtf8(), ftMemo);
    ins.ExecSQL();
    ins.ParamByName(QStringLiteral("id")).SetAsInteger(2);
    // Empty byte arrays, not cleared parameters, so row 2 must read back as non-NULL with zero
    // length.
    ins.ParamByName(QStringLiteral("data")).LoadFromBytes(QByteArray(), ftBlob);
    ins.ParamByName(QStringLiteral("t")).LoadFromBytes(QByteArray(), ftMemo);
    ins.ExecSQL();
    for (const bool forwardOnly : {false, true}) {
        TUniQuery sel(conn.get());
        sel.SetUniDirectional(forwardOnly);
        sel.SetSQL(QStringLiteral("select data, %1 from %2 order by id").arg(q(b, QString::fromUtf8("größe")), table));
        sel.Open();
        ASSERT_FALSE(sel.Eof());
        EXPECT_TRUE(sel.Fields()[0].AsBytes() == longBlob) << "forward only: " << forwardOnly;
        EXPECT_TRUE(sel.Fields()[1].AsString() == longText) << "forward only: " << forwardOnly;
        // Both the decoded text and the raw UTF-8 bytes must match, so neither read path may split
        // a multi-byte character at a chunk edge.
        EXPECT_TRUE(sel.Fields()[1].AsBytes() == longText.toUtf8()) << "forward only: " << forwardOnly;
        sel.Next();
        ASSERT_FALSE(sel.Eof());
        EXPECT_FALSE(sel.Fields()[0].IsNull()) << "forward only: " << forwardOnly;
        EXPECT_EQ(sel.Fields()[0].DataSize(), 0);
        EXPECT_FALSE(sel.Fields()[1].IsNull()) << "forward only: " << forwardOnly;
        EXPECT_EQ(sel.Fields()[1].AsString(), QString());
        sel.Next();
        EXPECT_TRUE(sel.Eof());
    }
}

TEST_P(LiveBackend, FirstGoesBackToTheFirstRow)
{
    for (int i = 1; i <= 3; ++i)
        conn->ExecSQL(QStringLiteral("insert into %1 (id) values (%2)").arg(table).arg(i));
    for (const bool forwardOnly : {false, true}) {
        TUniQuery sel(conn.get());
        sel.SetUniDirectional(forwardOnly);
        sel.SetSQL(QStringLiteral("select id from %1 order by id").arg(table));
        sel.Open();
        // Move to row 2 first so First has somewhere to go back from.
        sel.Next();
        ASSERT_EQ(sel.Fields()[0].AsInteger(), 2) << "forward only: " << forwardOnly;
        sel.First();
        ASSERT_FALSE(sel.Eof()) << "forward only: " << forwardOnly;
        // First must reset the record number to 1 as well as the position, on the forward-only
        // query too.
        EXPECT_EQ(sel.RecNo(), 1) << "forward only: " << forwardOnly;
        EXPECT_EQ(sel.Fields()[0].AsInteger(), 1) << "forward only: " << forwardOnly;
        // From row 1, three Next calls pass rows 2 and 3 and reach Eof. First must then work again
        // from past the end.
        sel.Next();
        sel.Next();
        sel.Next();
        EXPECT_TRUE(sel.Eof()) << "forward only: " << forwardOnly;
        sel.First();
        EXPECT_EQ(sel.Fields()[0].AsInteger(), 1) << "forward only: " << forwardOnly;
    }
}

TEST_P(LiveBackend, OtherStatementsWhileReadingForwardOnlyLoseNoRows)
{
    for (int i = 1; i <= 5; ++i)
        conn->ExecSQL(QStringLiteral("insert into %1 (id) values (%2)").arg(table).arg(i));
    TUniQuery sel(conn.get());
    sel.SetUniDirectional(true);
    sel.SetSQL(QStringLiteral("select id from %1 order by id").arg(table));
    sel.Open();
    QList<int> seen;
    // Row 1 is read and the cursor moved to row 2 before the other statements run, so the
    // forward-only result is left part-way through.
    seen << sel.Fields()[0].AsInteger();
    sel.Next();
    // Another query, a plain statement and a transaction on the same connection.
    TUniQuery other(conn.get());
    other.SetSQL(QStringLiteral("select count(*) from %1 where id > :n").arg(table));
    other.ParamByName(QStringLiteral("n")).SetAsInteger(0);
    other.Open();
    // All 5 rows have id greater than 0.
    EXPECT_EQ(other.Fields()[0].AsInteger(), 5);
    // The update changes a row the forward-only query has not reached yet.
    conn->ExecSQL(QStringLiteral("update %1 set d = null where id = 5").arg(table));
    for (; !sel.Eof(); sel.Next())
        seen << sel.Fields()[0].AsInteger();
    // Every row must still arrive once, in order, after the other work on the same connection.
    EXPECT_EQ(seen, QList<int>({1, 2, 3, 4, 5}));
}

// MariaDB: text columns of a binary collation (utf8mb4_bin) are text, read
// as the connection's character set, through every read path; binary columns
// (VARBINARY, BLOB) keep their bytes.
TEST_P(LiveBackend, BinaryCollationTextReadsAsText)
{
    const Backend &b = GetParam();
    // Only backends whose server code is 'M' run this test.
    if (b.server != 'M')
        GTEST_SKIP() << "a MariaDB collation";
    // The fixture table is dropped and recreated under the same name, so TearDown's drop still
    // finds it.
    conn->ExecSQL(QStringLiteral("drop table %1").arg(table));
    conn->ExecSQL(QStringLiteral("create table %1 (id int, n varchar(255) collate utf8mb4_bin, c char(20) collate "
                                 "utf8mb4_bin, t text collate utf8mb4_bin, vb varbinary(40), bl blob) "
                                 "character set utf8mb4")
                      .arg(table));
    const QString name = QString::fromUtf8("caf\u00e9_\u65e5\u672c.txt");
    // The bytes include 0x00 and 0xff, so reading them as text would change them.
    const QByteArray bytes("\x00\xff\xc3\xa9", 4);
    TUniQuery ins(conn.get());
    ins.SetSQL(QStringLiteral("insert into %1 values (1, :n, :c, :t, :vb, :bl)").arg(table));
    ins.ParamByName(QStringLiteral("n")).SetAsString(name);
    ins.ParamByName(QStringLiteral("c")).SetAsString(name);
    ins.ParamByName(QStringLiteral("t")).SetAsMemo(name);
    ins.ParamByName(QStringLiteral("vb")).SetAsBytes(bytes);
    ins.ParamByName(QStringLiteral("bl")).SetAsBlob(bytes);
    ins.ExecSQL();
    const struct {
        const char *what;
        bool forwardOnly;
        bool withParam;
    } paths[] = {{"buffered", false, false}, {"forward only", true, false}, {"with a parameter", false, true}};
    for (const auto &p : paths) {
        TUniQuery sel(conn.get());
        sel.SetUniDirectional(p.forwardOnly);
        sel.SetSQL(QStringLiteral("select n, c, t, vb, bl from %1 where id = %2")
                       .arg(table, p.withParam ? QStringLiteral(":id") : QStringLiteral("1")));
        if (p.withParam)
            sel.ParamByName(QStringLiteral("id")).SetAsInteger(1);
        sel.Open();
        ASSERT_FALSE(sel.Eof()) << p.what;
        // The first three columns are text with a binary collation. They must give back the name,
        // report a text type, and hold its UTF-8 bytes.
        for (int i = 0; i < 3; ++i) {
            const TUniField &f = sel.Fields()[i];
            EXPECT_EQ(f.AsString(), name) << p.what << " " << f.FieldName().toStdString();
            EXPECT_TRUE(IsStringFieldType(f.DataType()) || IsTextBlobFieldType(f.DataType()))
                << p.what << " " << f.FieldName().toStdString() << ": " << FieldTypeName(f.DataType()).toStdString();
            EXPECT_EQ(f.AsBytes(), name.toUtf8()) << p.what << " " << f.FieldName().toStdString();
        }
        // The last two columns are varbinary and blob. They must keep the raw bytes and must not
        // report a text type.
        for (int i = 3; i < 5; ++i) {
            const TUniField &f = sel.Fields()[i];
            EXPECT_EQ(f.AsBytes(), bytes) << p.what << " " << f.FieldName().toStdString();
            EXPECT_FALSE(IsStringFieldType(f.DataType()) || IsTextBlobFieldType(f.DataType()))
                << p.what << " " << f.FieldName().toStdString() << ": " << FieldTypeName(f.DataType()).toStdString();
        }
    }
}

// One instance per backend from testenv::sqlBackends, named by its label.
INSTANTIATE_TEST_SUITE_P(Dac, LiveBackend, ::testing::ValuesIn(testenv::sqlBackends()),
                         [](const ::testing::TestParamInfo<Backend> &info) { return std::string(info.param.label); });

// SQLite's Qt driver refuses a text of two statements itself; the message
// says so rather than SQLite's "not an error".
TEST(DacSqlite, TwoStatementsInOneTextAreRefusedWithTheReason)
{
    auto conn = connect(testenv::backend("SQLite"));
    TUniQuery query(conn.get());
    // Two statements in one text must be refused as a whole.
    query.SetSQL(QStringLiteral("select 1; select 2"));
    try {
        query.Open();
        ADD_FAILURE() << "two statements ran";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("multiple statements"))) << e.what();
    }
}

TEST(DacConnect, MissingQtDriversAndBadSettingsFailWithClearMessages)
{
    struct Case {
        const char *provider;
        const char *expected;
    };
    // Oracle and DB2 fail naming the missing Qt driver. A provider name not on the list fails
    // naming that name.
    const Case cases[] = {
        {"Oracle", "\"QOCI\" for Oracle is not installed"},
        {"DB2", "\"QDB2\" for DB2 is not installed"},
        {"Nonsense", "Unknown provider name \"Nonsense\""},
    };
    for (const Case &c : cases) {
        TUniConnection conn(QString::fromLatin1(c.provider));
        try {
            conn.Connect();
            ADD_FAILURE() << c.provider << " connected";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.expected))) << e.what();
        }
        EXPECT_FALSE(conn.Connected());
    }

    // Each server gets its normal settings from testenv with only the password changed. The
    // message must start with the provider and mention the password.
    for (const QString &provider : {QStringLiteral("PostgreSQL"), QStringLiteral("MySQL")}) {
        const testenv::Server server = provider == u"PostgreSQL" ? testenv::postgres() : testenv::mariadb();
        TUniConnection wrong(provider);
        testenv::useServer(wrong, server);
        wrong.SetPassword(QStringLiteral("wrong-password"));
        try {
            wrong.Connect();
            ADD_FAILURE() << "wrong password connected";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Can not connect to %1: ").arg(provider))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("password"), Qt::CaseInsensitive)) << e.what();
        }
        EXPECT_FALSE(wrong.Connected());
    }

    TUniConnection missing(QStringLiteral("SQLite"));
    missing.SetDatabase(QDir(testenv::makeTempDir()).filePath(QStringLiteral("nope.db")));
    // Connecting to a SQLite path that does not exist must fail without creating the file.
    EXPECT_THROW(missing.Connect(), EDatabaseError);
    EXPECT_FALSE(QFile::exists(missing.Database()));

    const QString notDb = QDir(testenv::makeTempDir()).filePath(QStringLiteral("text.db"));
    // 4096 bytes of one letter is not a SQLite database, so Connect must raise.
    ASSERT_TRUE(testenv::writeFile(notDb, QByteArray(4096, 'x')));
    TUniConnection bad(QStringLiteral("SQLite"));
    bad.SetDatabase(notDb);
    EXPECT_THROW(bad.Connect(), EDatabaseError);

    TUniConnection dsn(QStringLiteral("ODBC"));
    dsn.SetServer(QStringLiteral("qv_no_such_dsn"));
    // An ODBC data source name that does not exist must fail at Connect.
    EXPECT_THROW(dsn.Connect(), EDatabaseError);
}

TEST(DacConnect, SqlServerDb2AndAccessBuildDriverConnectionStrings)
{
    TUniConnection ms(QStringLiteral("SQL Server"));
    // The "host,port" server form is split into separate SERVER and PORT keywords.
    ms.SetServer(QStringLiteral("db.example,1500"));
    ms.SetDatabase(QStringLiteral("sales"));
    ms.SetUsername(QStringLiteral("sa"));
    ms.SetPassword(QStringLiteral("p;w}d"));
    const QString text = ms.OdbcConnectionString();
    // The password is wrapped in braces with its } doubled, so ; and } stay inside the value.
    // startsWith leaves room for more keywords after it.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("DRIVER={FreeTDS};SERVER=db.example;PORT=1500;DATABASE=sales;UID=sa;PWD={p;w}}d}")))
        << text.toStdString();

    // A value holding ; or } cannot end its keyword early or add another.
    TUniConnection db2(QStringLiteral("DB2"));
    db2.SetServer(QStringLiteral("db2host"));
    db2.SetDatabase(QStringLiteral("SAMPLE"));
    db2.SetUsername(QStringLiteral("me;PROTOCOL=IPC"));
    db2.SetPassword(QStringLiteral("p;w}d"));
    // With no port given, DB2 gets 50000 and PROTOCOL=TCPIP. The user name is braced, so its own
    // PROTOCOL=IPC stays part of the value.
    EXPECT_EQ(db2.OdbcConnectionString(),
              QStringLiteral(
                  "DATABASE=SAMPLE;HOSTNAME=db2host;PORT=50000;PROTOCOL=TCPIP;UID={me;PROTOCOL=IPC};PWD={p;w}}d}"));
    db2.SetServer(QString());
    // Without a server the connection string is just the database name.
    EXPECT_EQ(db2.OdbcConnectionString(), QStringLiteral("SAMPLE"));

    TUniConnection access(QStringLiteral("Access"));
    access.SetDatabase(QStringLiteral("/tmp/none.mdb"));
    try {
        access.Connect();
        ADD_FAILURE() << "Access connected";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("MDBTools"))) << e.what();
    }
}

TEST(DacParams, TextLargeObjectsLoadAsUtf8OrUtf16AndOtherTypesAreRefused)
{
    TUniParam p(QStringLiteral("x"));
    // A UTF-16 little-endian byte-order mark followed by two characters. The mark is dropped and
    // the rest decoded, giving the same text as the UTF-8 form loaded next.
    p.LoadFromBytes(QByteArray("\xFF\xFE"
                               "A\0\xE4\0",
                               6),
                    ftWideMemo);
    EXPECT_EQ(p.AsString(), QString::fromUtf8("Aä"));
    p.LoadFromBytes(QString::fromUtf8("Aä").toUtf8(), ftWideMemo);
    EXPECT_EQ(p.AsString(), QString::fromUtf8("Aä"));
    p.LoadFromBytes(QByteArray("\x00\x01\xFF", 3), ftBlob);
    EXPECT_EQ(p.AsBytes(), QByteArray("\x00\x01\xFF", 3));
    // Bytes that are no text stay as they are for SQLite and are refused elsewhere.
    p.LoadFromBytes(QByteArray("\xC3\x28", 2), ftMemo);
    // Invalid UTF-8 is bound unchanged for SQLite, while binding it for PostgreSQL raises.
    EXPECT_EQ(p.boundValue(TProviderKind::SQLite).toByteArray(), QByteArray("\xC3\x28", 2));
    EXPECT_THROW(p.boundValue(TProviderKind::PostgreSQL), EDatabaseError);
    // Text that SQLite would read as starting with a byte-order mark goes to
    // it (and to DBF tables) as its UTF-8 bytes: a UTF-16 file whose first
    // letter is U+FFFE, text beginning with U+FEFF.
    p.LoadFromBytes(QByteArray("\xFE\xFF\xFF\xFE\0a", 6), ftMemo);
    EXPECT_EQ(p.boundValue(TProviderKind::DBF),
              QVariant(QByteArray("\xEF\xBF\xBE"
                                  "a")));
    // Text beginning with U+FEFF likewise goes to SQLite as its UTF-8 bytes.
    p.SetAsMemo(QStringLiteral("\uFEFFb"));
    EXPECT_EQ(p.boundValue(TProviderKind::SQLite),
              QVariant(QByteArray("\xEF\xBB\xBF"
                                  "b")));
    try {
        // LoadFromBytes accepts only the large-object types. A plain string type raises with
        // exactly this message.
        p.LoadFromBytes(QByteArray("1"), ftString);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Data type is not supported"));
    }
    // A file that cannot be read raises EInOutError rather than a database error.
    EXPECT_THROW(p.LoadFromFile(QStringLiteral("/nonexistent/file.bin"), ftBlob), EInOutError);
}

TEST(DacOptions, NamesIgnoreCaseAndEmptyValuesRemove)
{
    TSpecificOptions o;
    o.SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    o.SetValue(QStringLiteral("Direct"), QStringLiteral("1"));
    // Setting "useunicode" replaces "UseUnicode" in its first position and takes the new spelling
    // of the name, as the Lines check shows.
    o.SetValue(QStringLiteral("useunicode"), QStringLiteral("False"));
    EXPECT_EQ(o.Lines(), QStringList({"useunicode=False", "Direct=1"}));
    EXPECT_FALSE(o.BoolValue(QStringLiteral("USEUNICODE"), true));
    EXPECT_TRUE(o.BoolValue(QStringLiteral("direct")));
    // A missing name returns the given default.
    EXPECT_TRUE(o.BoolValue(QStringLiteral("missing"), true));
    // An empty value removes the entry, whatever the case of its name.
    o.SetValue(QStringLiteral("DIRECT"), QString());
    EXPECT_FALSE(o.Contains(QStringLiteral("Direct")));
    EXPECT_EQ(o.Values(QStringLiteral("Direct")), QString());

    TUniQuery q;
    EXPECT_THROW(q.Execute(), EDatabaseError); // no connection
    TUniConnection c(QStringLiteral("SQLite"));
    c.SetDatabase(QStringLiteral(":memory:"));
    q.SetConnection(&c);
    // With a connection but no SQL, Execute still raises.
    EXPECT_THROW(q.Execute(), EDatabaseError); // empty statement
    q.SetSQL(QStringLiteral("select 1 as one"));
    // Open connects the connection if it is not yet connected.
    q.Open(); // connects on demand
    EXPECT_TRUE(c.Connected());
    // Field names are matched without regard to case: "ONE" finds the column aliased "one".
    EXPECT_EQ(q.FieldByName(QStringLiteral("ONE")).AsInteger(), 1);
}

// SQLite's ODBC driver reports columns declared longblob, bytea or binary(n)
// as text and hands their bytes out as "X'..'"; they read as bytes, both
// scrolling (grid, field editor) and forward-only (export, merge), and a
// value written back through a parameter is stored as those bytes.
TEST(DacOdbcSqlite, BinaryDeclaredColumnsReadAndWriteBytes)
{
    const std::unique_ptr<TUniConnection> conn = testenv::connect(testenv::backend("OdbcSqlite"), QString());
    const QString table = testenv::uniqueName(QStringLiteral("dacbin"));
    const QStringList binaryTypes = {QStringLiteral("longblob"),  QStringLiteral("mediumblob"),
                                     QStringLiteral("tinyblob"),  QStringLiteral("bytea"),
                                     QStringLiteral("binary(4)"), QStringLiteral("blob")};
    const QByteArray bytes("\x00\xff\x10", 3);
    QStringList columns, values;
    for (int i = 0; i < binaryTypes.size(); ++i) {
        columns << QStringLiteral("b%1 %2").arg(i).arg(binaryTypes.at(i));
        values << QStringLiteral("X'00FF10'");
    }
    conn->ExecSQL(QStringLiteral("create table %1 (id integer, t text, %2)").arg(table, columns.join(u", ")));
    // Column t holds the text X'00FF10' with its quotes, which looks like the driver's hex form
    // for bytes. The binary columns get real bytes from a blob literal.
    conn->ExecSQL(QStringLiteral("insert into %1 values (1, 'X''00FF10''', %2)").arg(table, values.join(u", ")));
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "scrolling");
        TUniQuery sel(conn.get());
        sel.SetUniDirectional(forwardOnly);
        sel.SetSQL(QStringLiteral("select * from %1").arg(table));
        sel.Open();
        ASSERT_FALSE(sel.Eof());
        EXPECT_EQ(FieldTypeName(sel.Fields()[1].DataType()), QStringLiteral("ftMemo"));
        // The text column must stay a memo with its literal text, not be read as bytes.
        EXPECT_EQ(sel.Fields()[1].AsString(), QStringLiteral("X'00FF10'")); // text stays text
        for (int i = 0; i < binaryTypes.size(); ++i) {
            const TUniField &f = sel.Fields()[2 + i];
            EXPECT_EQ(FieldTypeName(f.DataType()), QStringLiteral("ftBlob")) << binaryTypes.at(i).toStdString();
            EXPECT_EQ(f.AsBytes().toHex(), bytes.toHex()) << binaryTypes.at(i).toStdString();
        }
    }
    TUniQuery upd(conn.get());
    // One parameter bound to two columns: b0 declared longblob and b3 declared bytea.
    upd.SetSQL(QStringLiteral("update %1 set b0 = :v, b3 = :v").arg(table));
    upd.ParamByName(QStringLiteral("v")).SetAsBlob(QByteArray("\x01\x00\xfe", 3));
    upd.ExecSQL();
    TUniQuery check(conn.get());
    check.SetSQL(QStringLiteral("select typeof(b0) || ' ' || hex(b0) || ' ' || typeof(b3) || ' ' || hex(b3) from %1")
                     .arg(table));
    check.Open();
    // typeof must report blob for both columns, so the parameter was stored as bytes and not as
    // hex text.
    EXPECT_EQ(check.Fields()[0].AsString(), QStringLiteral("blob 0100FE blob 0100FE"));
    conn->ExecSQL(QStringLiteral("drop table %1").arg(table));
}

// A query reads its parameters as a script of the database behind the data
// source reads its text: a ":" inside a dollar-quoted body is text there.
TEST(DacOdbcPostgres, ParametersAreReadByTheBackEndsRules)
{
    const std::unique_ptr<TUniConnection> conn = testenv::connect(testenv::backend("OdbcPostgres"), QString());
    TUniQuery q(conn.get());
    // $$:x$$ is dollar-quoted text in PostgreSQL, so only :y becomes a parameter.
    q.SetSQL(QStringLiteral("select $$:x$$ as v, :y as w"));
    ASSERT_EQ(q.Params().Count(), 1);
    EXPECT_EQ(q.Params()[0].Name(), QStringLiteral("y"));
    q.ParamByName(QStringLiteral("y")).SetAsString(QStringLiteral("bound"));
    q.Open();
    // The dollar-quoted body comes back unchanged as ":x".
    EXPECT_EQ(q.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral(":x"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("w")).AsString(), QStringLiteral("bound"));
}
