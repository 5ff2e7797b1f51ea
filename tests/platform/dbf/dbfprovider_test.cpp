// The DBF engine behind the data-access layer's "DBF" provider: what the
// program does to DBF folders (scripts, parameter queries with LOB values,
// field types, reconnecting) goes to real files.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "db/UDBDictionary.h"
#include "db/UDBUtil.h"
#include "db/USqlExecutor.h"
#include "db/UTableInfo.h"
#include "db/adapters/dbf/UDBFTableCreator.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "platform/dac/UniScript.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TUniConnection> dbfConnection(const QString &folder, const QString &format)
{
    auto c = std::make_unique<TUniConnection>(QStringLiteral("DBF"));
    c->SetDatabase(folder);
    // The layout travels as the DBFFormat specific option, set before Connect; a bad folder makes
    // Connect throw, which the folder checks below rely on.
    c->SpecificOptions().SetValue(QStringLiteral("DBFFormat"), format);
    c->Connect();
    return c;
}

}

// Follows the importer's path end to end: a script makes the table and a placeholder row, queries
// read column types, a parameter insert stores a JPEG, an update adds a memo, and unsupported
// statements fail with the engine's text. It then reconnects and reads everything back, and an
// outside Python reader checks the file.
TEST(DbfProvider, ImportLikeRunThroughTheDataAccessLayer)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfdac"));
    // Built with explicit lengths because the header holds NUL bytes that would end a C string;
    // the total is 11 + 70000 + 2 = 70013 bytes.
    const QByteArray jpeg =
        QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(70000, '\x1A') + QByteArray("\xFF\xD9", 2);
    const QString file = QDir(dir).filePath(QStringLiteral("photo.jpg"));
    dbftest::writeFile(file, jpeg);
    {
        auto c = dbfConnection(dir, QStringLiteral("dfFoxPro2"));
        TUniScript script(c.get());
        // The script uses CRLF line breaks and two statements split by ';', so the executed count
        // must be 2.
        script.SetSQL(QStringLiteral(
            "create table pics (\r\nFNAME Varchar(254),\r\nTAKEN Date,\r\nPIC Blob,\r\nNOTE Memo\r\n);\r\n"
            "insert into pics (FNAME) values ('placeholder');"));
        script.Execute();
        EXPECT_EQ(script.ExecutedCount(), 2);

        // The importer's statements: learn the column types, then insert with a LOB parameter.
        TUniQuery types(c.get());
        // The 1=0 filter returns no rows but still yields field metadata; the select order differs
        // from the declared order, so each type is checked against its own column.
        types.SetSQL(QStringLiteral("select PIC,FNAME,NOTE,TAKEN from pics where 1=0"));
        types.Open();
        EXPECT_EQ(types.Fields()[0].DataType(), ftBlob);
        EXPECT_EQ(types.Fields()[1].DataType(), ftString);
        EXPECT_EQ(types.Fields()[2].DataType(), ftMemo);
        EXPECT_EQ(types.Fields()[3].DataType(), ftDate);
        types.Close();
        // A second table probes the FoxPro 2 types not used by pics: General maps to a blob field,
        // Logical to Boolean, Numeric to BCD, Double to float.
        c->ExecSQL(QStringLiteral("create table kinds (G General, L Logical, N Numeric(8,2), D Double, C Currency)"));
        types.SetSQL(QStringLiteral("select * from kinds where 1=0"));
        types.Open();
        EXPECT_EQ(types.Fields()[0].DataType(), ftBlob);
        EXPECT_TRUE(types.Fields()[0].IsBlob());
        EXPECT_EQ(types.Fields()[1].DataType(), ftBoolean);
        EXPECT_EQ(types.Fields()[2].DataType(), ftBCD);
        EXPECT_EQ(types.Fields()[3].DataType(), ftFloat);
        EXPECT_EQ(types.Fields()[4].DataType(), ftBCD); // FoxPro 2 keeps currency as N(20,4)
        types.Close();

        TUniQuery ins(c.get());
        ins.SetSQL(QStringLiteral("insert into pics (FNAME,PIC,TAKEN) values (:FNAME,:PIC,:TAKEN)"));
        ins.ParamByName(QStringLiteral("FNAME")).SetAsString(QStringLiteral("photo.jpg"));
        // The file is read into the parameter as binary, which is how the importer loads a
        // picture.
        ins.ParamByName(QStringLiteral("PIC")).LoadFromFile(file, ftBlob);
        // A time is given, but TAKEN is a Date column; only the date is compared later, and the
        // Python dump shows just 2023-07-14.
        ins.ParamByName(QStringLiteral("TAKEN")).SetAsDateTime(QDateTime(QDate(2023, 7, 14), QTime(9, 30)));
        ins.Execute();

        TUniQuery upd(c.get());
        upd.SetSQL(QStringLiteral("update pics set NOTE = :NOTE where FNAME = :FNAME"));
        upd.ParamByName(QStringLiteral("NOTE")).SetAsMemo(QStringLiteral("memo text"));
        upd.ParamByName(QStringLiteral("FNAME")).SetAsString(QStringLiteral("photo.jpg"));
        upd.Execute();
        // Exactly one row matches, because the placeholder row has a different FNAME.
        EXPECT_EQ(upd.RowsAffected(), 1);

        // Statements the files cannot honour fail through the layer too, with the engine's words.
        TUniQuery idx(c.get());
        idx.SetSQL(QStringLiteral("create index ix_f on pics (FNAME)"));
        EXPECT_NE(testenv::errorOf([&] { idx.Execute(); }).toStdString().find("CREATE INDEX did not run"),
                  std::string::npos);
        EXPECT_NE(testenv::errorOf([&] { c->ExecSQL(QStringLiteral("alter table pics add X Integer")); })
                      .toStdString()
                      .find("ALTER TABLE"),
                  std::string::npos);
        // The delete goes to the files at once. Rollback must throw with "ROLLBACK cannot undo",
        // and the row stays deleted; the Commit after it then succeeds.
        c->StartTransaction();
        c->ExecSQL(QStringLiteral("delete from pics where FNAME = 'placeholder'"));
        EXPECT_NE(testenv::errorOf([&] { c->Rollback(); }).toStdString().find("ROLLBACK cannot undo"),
                  std::string::npos);
        c->Commit();

        // Reconnecting (what ReopenDBFConnection does) presents the new table again.
        c->Disconnect();
        c->Connect();
        TUniQuery sel(c.get());
        sel.SetSQL(QStringLiteral("select FNAME, PIC, TAKEN, NOTE from pics"));
        sel.Open();
        // Only the photo row is left, because the placeholder was deleted inside the transaction.
        ASSERT_FALSE(sel.Eof());
        EXPECT_EQ(sel.Fields()[0].AsString(), QStringLiteral("photo.jpg"));
        // The whole 70013-byte value must come back byte for byte, both as bytes here and through
        // SaveToFile below.
        EXPECT_EQ(sel.Fields()[1].AsBytes(), jpeg);
        EXPECT_EQ(sel.Fields()[2].AsDateTime().date(), QDate(2023, 7, 14));
        EXPECT_EQ(sel.Fields()[3].AsString(), QStringLiteral("memo text"));
        const QString exported = QDir(dir).filePath(QStringLiteral("out.jpg"));
        sel.Fields()[1].SaveToFile(exported);
        EXPECT_EQ(dbftest::readFile(exported), jpeg);
        sel.Next();
        EXPECT_TRUE(sel.Eof());
    }
    // An independent Python reader dumps pics.dbf as JSON, so the check does not go through this
    // engine. Its records hold only live rows, in column order, and blob values arrive as base64
    // under "b64".
    const QJsonObject d =
        dbftest::pythonJson(dbftest::dbfreadDumpCode() + QStringLiteral("\nprint(json.dumps(dump(sys.argv[1])))"),
                            {QDir(dir).filePath(QStringLiteral("pics.dbf"))})
            .object();
    const QJsonArray recs = d[QStringLiteral("records")].toArray();
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0].toArray()[0].toString(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(recs[0].toArray()[1].toString(), QStringLiteral("2023-07-14"));
    EXPECT_EQ(QByteArray::fromBase64(recs[0].toArray()[2].toObject()[QStringLiteral("b64")].toString().toLatin1()),
              jpeg);
    // The placeholder row is still in the file, marked as deleted, which is why records holds one
    // row but deleted counts one.
    EXPECT_EQ(d[QStringLiteral("deleted")].toInt(), 1);
}

// An empty folder and a folder that does not exist must each fail in Connect with the exact
// message shown to the user.
TEST(DbfProvider, LogonChecksTheFolder)
{
    EXPECT_NE(testenv::errorOf([] { dbfConnection(QString(), QStringLiteral("dfdBaseVII")); })
                  .toStdString()
                  .find("Please choose DBF path."),
              std::string::npos);
    EXPECT_NE(
        testenv::errorOf([] { dbfConnection(QStringLiteral("/no/such/qv-folder"), QStringLiteral("dfdBaseVII")); })
            .toStdString()
            .find("Path /no/such/qv-folder not exists."),
        std::string::npos);
}

namespace {
// Adapts the table creator's executor interface to a connection. Each statement goes straight to
// ExecSQL, so failures arrive as exceptions rather than as a false return, and errorOf can read
// their text.
class ConnectionExecutor : public TSqlExecutor {
public:
    explicit ConnectionExecutor(TUniConnection *c) : m_c(c) {}
    bool Execute(const QString &sql) override
    {
        m_c->ExecSQL(sql);
        return true;
    }

private:
    // Not owned: the connection must outlive the executor. In the test it does, because it is
    // declared first.
    TUniConnection *m_c;
};
}

// What the create-table dialog sends for a DBF folder: every offered type
// becomes a field where the chosen layout has one, and is refused by name
// where it has none; a key or an index is refused, never faked.
TEST(DbfProvider, TableCreatorStatementsMakeFilesInEveryLayout)
{
    struct Case {
        const char *format;
        QStringList refused;
    };
    // The types each layout cannot hold. They are left out of the all-types table and must each be
    // refused with an error naming the type; Visual FoxPro refuses none.
    const Case cases[] = {
        {"dfdBaseIII", {QStringLiteral("Blob"), QStringLiteral("DateTime"), QStringLiteral("General")}},
        {"dfdBaseVII", {QStringLiteral("DateTime")}},
        {"dfFoxPro2", {QStringLiteral("DateTime")}},
        {"dfVisualFoxPro", {}},
    };
    for (const Case &k : cases) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbftc"));
        auto c = dbfConnection(dir, QLatin1String(k.format));
        ConnectionExecutor exec(c.get());
        TDBFTableCreator creator;
        creator.SetSqlExecutor(&exec);
        TTableInfo info(QString(), QStringLiteral("alltypes"));
        QStringList expected;
        // n counts the accepted types. Columns are named F1, F2 and so on, so column names never
        // depend on the type text.
        int n = 0;
        for (const QString &type : creator.FieldTypes()) {
            if (k.refused.contains(type))
                continue;
            const QString col = QStringLiteral("F%1").arg(++n);
            info.FieldNames << col;
            // Types are given as "column=type" entries, the form the create-table dialog produces.
            info.FieldTypes << col + QLatin1Char('=') + type;
        }
        creator.SetTableInfo(&info);
        ASSERT_TRUE(creator.CreateTable()) << k.format;
        TUniQuery q(c.get());
        q.SetSQL(QStringLiteral("select * from alltypes"));
        q.Open();
        // The table must have one field per accepted type and no rows.
        EXPECT_EQ(q.Fields().Count(), n) << k.format;
        EXPECT_TRUE(q.Eof());
        q.Close();
        // Each refused type is tried alone in a one-column table; the error text must contain the
        // type name.
        for (const QString &type : k.refused) {
            TTableInfo bad(QString(), QStringLiteral("bad"));
            bad.FieldNames << QStringLiteral("X");
            bad.FieldTypes << QStringLiteral("X=") + type;
            creator.SetTableInfo(&bad);
            EXPECT_NE(testenv::errorOf([&] { creator.CreateTable(); }).toStdString().find(type.toStdString()),
                      std::string::npos)
                << k.format << " " << type.toStdString();
        }
        TTableInfo keyed(QString(), QStringLiteral("keyed"));
        keyed.FieldNames << QStringLiteral("ID") << QStringLiteral("NAME");
        keyed.FieldTypes << QStringLiteral("ID=Integer") << QStringLiteral("NAME=Varchar(254)");
        // A primary key on ID must be refused with a "primary key" message, not quietly dropped.
        keyed.PrimaryKeys << QStringLiteral("ID=-1");
        creator.SetTableInfo(&keyed);
        EXPECT_NE(testenv::errorOf([&] { creator.CreateTable(); }).toStdString().find("primary key"), std::string::npos)
            << k.format;
        TTableInfo indexed(QString(), QStringLiteral("indexed"));
        indexed.FieldNames << QStringLiteral("NAME");
        indexed.FieldTypes << QStringLiteral("NAME=Varchar(20)");
        // The index columns and kind are both keyed by the index name ix_name.
        indexed.IndexColumns << QStringLiteral("ix_name=NAME");
        indexed.IndexKinds << QStringLiteral("ix_name=NON_UNIQUE");
        creator.SetTableInfo(&indexed);
        EXPECT_NE(testenv::errorOf([&] { creator.CreateTable(); }).toStdString().find("CREATE INDEX did not run"),
                  std::string::npos)
            << k.format;
        // Only two .dbf files may exist: bad and keyed left none, while indexed was created before
        // its index statement failed.
        QStringList files = QDir(dir).entryList({QStringLiteral("*.dbf")}, QDir::Files);
        files.sort();
        // The table made before its index failed stays, as any database keeps it.
        EXPECT_EQ(files.join(QLatin1Char(',')).toStdString(), "alltypes.dbf,indexed.dbf") << k.format;
    }
}

// Files imported into a Memo column the way the importer loads them (text
// parameters for memo columns) and saved again the way the exporter saves
// them: UTF-8 text and binary files come back byte for byte in every memo
// layout; a file in the table's own 8-bit code page comes back byte for byte
// from FoxPro memos (kept as binary) and as the same text in UTF-8 from dBase
// memos, which cannot mark a memo as binary.
TEST(DbfProvider, MemoFilesRoundTripThroughImportAndExport)
{
    // The 12-byte sample holds é and ï as single cp1252 bytes (E9, EF); its text is the "café
    // naïve" string expected back from dBase IV.
    const QByteArray utf8 = QStringLiteral("café ünïcödé — line\r\nsecond\r\n").toUtf8();
    const QByteArray cp1252("caf\xE9 na\xEFve\r\n", 12);
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 37) & 0xFF);
    for (const char *format : {"dfdBaseIV", "dfFoxPro2", "dfVisualFoxPro"}) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfrt"));
        auto c = dbfConnection(dir, QLatin1String(format));
        c->ExecSQL(QStringLiteral("create table docs (FNAME Varchar(20), BODY Memo)"));
        const QList<QPair<QString, QByteArray>> files = {{QStringLiteral("utf8.txt"), utf8},
                                                         {QStringLiteral("cp1252.txt"), cp1252},
                                                         {QStringLiteral("data.bin"), binary}};
        TUniQuery ins(c.get());
        ins.SetSQL(QStringLiteral("insert into docs (FNAME,BODY) values (:FNAME,:BODY)"));
        // Each file is loaded as a memo parameter, the way the importer fills Memo columns.
        for (const auto &[name, bytes] : files) {
            const QString path = QDir(dir).filePath(name);
            dbftest::writeFile(path, bytes);
            ins.ParamByName(QStringLiteral("FNAME")).SetAsString(name);
            ins.ParamByName(QStringLiteral("BODY")).LoadFromFile(path, ftMemo);
            ins.Execute();
        }
        TUniQuery sel(c.get());
        sel.SetSQL(QStringLiteral("select FNAME, BODY from docs order by FNAME"));
        sel.Open();
        QMap<QString, QByteArray> out;
        for (; !sel.Eof(); sel.Next()) {
            // Exports get an out_ prefix so they do not overwrite the input files in the same
            // folder.
            const QString path = QDir(dir).filePath(QStringLiteral("out_") + sel.Fields()[0].AsString());
            sel.Fields()[1].SaveToFile(path);
            out.insert(sel.Fields()[0].AsString(), dbftest::readFile(path));
        }
        EXPECT_EQ(out.value(QStringLiteral("utf8.txt")), utf8) << format;
        EXPECT_EQ(out.value(QStringLiteral("data.bin")), binary) << format;
        // dBase IV memos cannot mark a value as binary, so the cp1252 bytes come back as the same
        // text in UTF-8. The FoxPro layouts return the original bytes.
        if (QLatin1String(format) == QLatin1String("dfdBaseIV"))
            EXPECT_EQ(out.value(QStringLiteral("cp1252.txt")), QStringLiteral("café naïve\r\n").toUtf8()) << format;
        else
            EXPECT_EQ(out.value(QStringLiteral("cp1252.txt")), cp1252) << format;
    }
}

// The DBF dictionary over the engine: the folder's files are the tables, no
// views, columns with the declared type texts, no indexes or keys; a table
// created through the connection is listed after the reconnect that
// ReopenDBFConnection makes.
TEST(DbfProvider, DictionaryReadsTheFolder)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfdict"));
    // The python dbf package writes a dBase III table with five fields and one record, so the
    // dictionary reads a file this engine did not make.
    dbftest::python(QStringLiteral(R"PY(
import sys, dbf
t = dbf.Table(sys.argv[1] + '/legacy.dbf', 'code C(8); amount N(10,2); born D; ok L; notes M', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('A1', 1.5, None, True, 'x'))
t.close()
)PY"),
                    {dir});
    auto c = dbfConnection(dir, QStringLiteral("dfVisualFoxPro"));
    // The dictionary is created by its registered class name through RTTI, and the unique_ptr owns
    // it.
    std::unique_ptr<TDBDictionary> d(
        TRttiUtil::CreateObjectAs<TDBDictionary>(QStringLiteral("UDBFDBDictionary.TDBFDBDictionary")));
    d->SetConnection(c.get());
    EXPECT_FALSE(d->SupportsSchemas());
    // Only legacy is listed: its memo file is not a table, and the folder holds nothing else yet.
    EXPECT_EQ(d->GetTables(QString()).join(QLatin1Char(',')).toStdString(), "legacy");
    EXPECT_TRUE(d->GetViews(QString()).isEmpty());

    c->ExecSQL(
        QStringLiteral("create table pics (FNAME Varchar(40), TAKEN DateTime, PIC Blob, DOC General, QTY Integer)"));
    // The new table is listed only after this reopen; the expected list checks both tables.
    ReopenDBFConnection(c.get());
    QStringList tables = d->GetTables(QString());
    tables.sort();
    EXPECT_EQ(tables.join(QLatin1Char(',')).toStdString(), "legacy,pics");

    const auto info = d->GetTableInfo(QString(), QStringLiteral("legacy"));
    // Field names come back in upper case, although the Python script declared them in lower case.
    EXPECT_EQ(info->FieldNames.join(QLatin1Char(',')).toStdString(), "CODE,AMOUNT,BORN,OK,NOTES");
    EXPECT_EQ(info->FieldTypes.join(QLatin1Char(',')).toStdString(),
              "CODE=varchar(8),AMOUNT=numeric(10,2),BORN=date,OK=logical,NOTES=memo");
    EXPECT_TRUE(info->IndexColumns.isEmpty());
    EXPECT_TRUE(d->GetUniqueIndexFields(QString(), QStringLiteral("legacy")).isEmpty());
    const auto pics = d->GetTableInfo(QString(), QStringLiteral("pics"));
    EXPECT_EQ(pics->FieldTypes.join(QLatin1Char(',')).toStdString(),
              "FNAME=varchar(40),TAKEN=datetime,PIC=blob,DOC=general,QTY=integer");
    EXPECT_EQ(d->GetRecordCount(QStringLiteral("select * from legacy")), 1);
}
