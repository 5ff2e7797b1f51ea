// What goes into a DBF table reads back as it went in, digit for digit and
// letter for letter, or is refused with a message and changes nothing; and a
// value equal to the stored one leaves the stored bytes as they are.
#include "support/CmdLineRun.h"
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>

using dbf::Format;
using dbftest::Conn;

namespace {

QString fileIn(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

QString memoName(Format f)
{
    return f == Format::FoxPro2 || f == Format::VisualFoxPro ? QStringLiteral("docs.fpt") : QStringLiteral("docs.dbt");
}

const QList<Format> kFormats = {Format::DBase3, Format::DBase4, Format::FoxPro2, Format::VisualFoxPro};

// Where field bytes of a record lie in a table file.
qsizetype fieldPos(const QByteArray &file, int recno, int offset)
{
    const int header = qFromLittleEndian<quint16>(file.constData() + 8);
    const int length = qFromLittleEndian<quint16>(file.constData() + 10);
    return header + qsizetype(recno - 1) * length + offset;
}

QByteArray fieldBytes(const QString &path, int recno, int offset, int length)
{
    const QByteArray file = dbftest::readFile(path);
    return file.mid(fieldPos(file, recno, offset), length);
}

void patchField(const QString &path, int recno, int offset, const QByteArray &bytes)
{
    QByteArray file = dbftest::readFile(path);
    file.replace(fieldPos(file, recno, offset), bytes.size(), bytes);
    dbftest::writeFile(path, file);
}

QStringList dbfLogon(const QString &dir)
{
    return {QStringLiteral("source_db_type=DBF"), QStringLiteral("dbf_database=") + dir};
}

// Imports the files of folder into docs (NAME, NOTE) by insert; the exit code and the log.
QPair<int, QString> importInto(const QString &db, const QString &folder, const QString &lobField)
{
    const QString work = testenv::makeTempDir(QStringLiteral("dbfimp"));
    const QString task =
        cmdline::writeTask(work, QStringLiteral("imp"), QStringLiteral("ilt"), {}, QStringLiteral("Import"),
                           {{QStringLiteral("Table"), QStringLiteral("docs")},
                            {QStringLiteral("LobField"), lobField},
                            {QStringLiteral("NameField"), QStringLiteral("NAME")},
                            {QStringLiteral("LoadFolder"), folder},
                            {QStringLiteral("ImportType"), QStringLiteral("0")}});
    const QString log = fileIn(work, QStringLiteral("run.log"));
    const cmdline::RunResult r = cmdline::runTask(dbfLogon(db), task, log);
    return {r.crashed ? -1 : r.exitCode, cmdline::logLines(log).join(QLatin1Char('\n'))};
}

} // namespace

// A real goes into a number field as the shortest decimal that reads back as
// the same double, then to the field's decimals digit by digit; into text
// (a character field, a memo) as that shortest decimal. A copy of a row
// holds the same bytes as the row.
TEST(DbfExact, RealsAreWrittenWithTheirOwnDigits)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfreal"));
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("create table n (A Double, B Numeric(19,9), C Varchar(30), M Memo, K Numeric(5,0), "
                          "Y Currency)"));
    c.exec(QStringLiteral("insert into n values (?, ?, ?, ?, ?, ?)"),
           {1234567.1, 100000000.1, 0.1, 0.1, 2.5, 92233720368.5477});
    c.exec(QStringLiteral("insert into n values (?, ?, ?, ?, ?, ?)"),
           {9876543.21, -0.3, 1e-7, 123456.789, -2.5, -0.00005});
    const QString path = fileIn(dir, QStringLiteral("n.dbf"));
    // A F(20,10) at 1, B N(19,9) at 21, K N(5,0) at 80, Y N(20,4) at 85.
    const auto field = [](const char *numeral, int width) { return QByteArray(numeral).rightJustified(width); };
    EXPECT_EQ(fieldBytes(path, 1, 1, 20), field("1234567.1000000000", 20));
    EXPECT_EQ(fieldBytes(path, 1, 21, 19), field("100000000.100000000", 19));
    EXPECT_EQ(fieldBytes(path, 1, 80, 5), field("3", 5));
    EXPECT_EQ(fieldBytes(path, 1, 85, 20), field("92233720368.5477", 20));
    EXPECT_EQ(fieldBytes(path, 2, 1, 20), field("9876543.2100000000", 20));
    EXPECT_EQ(fieldBytes(path, 2, 21, 19), field("-0.300000000", 19));
    EXPECT_EQ(fieldBytes(path, 2, 80, 5), field("-3", 5));
    EXPECT_EQ(fieldBytes(path, 2, 85, 20), field("-0.0001", 20));
    EXPECT_EQ(c.query(QStringLiteral("select A, B, C, M from n order by rowid")),
              (QList<QVariantList>{{1234567.1, 100000000.1, QStringLiteral("0.1"), QStringLiteral("0.1")},
                                   {9876543.21, -0.3, QStringLiteral("1e-07"), QStringLiteral("123456.789")}}));

    // Visual FoxPro currency: ten-thousandths of the same digits.
    const QString vfp = testenv::makeTempDir(QStringLiteral("dbfrealy"));
    Conn v(vfp, Format::VisualFoxPro);
    v.exec(QStringLiteral("create table y (Y Currency)"));
    v.exec(QStringLiteral("insert into y values (?)"), {92233720368.5477});
    EXPECT_EQ(qFromLittleEndian<qint64>(fieldBytes(fileIn(vfp, QStringLiteral("y.dbf")), 1, 1, 8).constData()),
              922337203685477LL);

    c.exec(QStringLiteral("insert into n select * from n"));
    const QByteArray file = dbftest::readFile(path);
    // All but the memo pointer (70 to 79).
    for (int recno : {1, 2}) {
        EXPECT_EQ(file.mid(fieldPos(file, recno + 2, 0), 70), file.mid(fieldPos(file, recno, 0), 70)) << recno;
        EXPECT_EQ(file.mid(fieldPos(file, recno + 2, 80), 25), file.mid(fieldPos(file, recno, 80), 25)) << recno;
    }
}

// An update that writes the value a field already holds keeps the field's
// bytes, also where another program wrote that value in another form: the
// table and its memo file stay the same byte for byte (header date too).
TEST(DbfExact, EqualValuesKeepTheFieldsBytes)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfequal"));
    {
        Conn c(dir, Format::FoxPro2);
        c.exec(QStringLiteral("create table docs (N Numeric(6,2), L Logical, D Double, W Numeric(10,0), "
                              "C Varchar(5), NOTE Memo)"));
        c.exec(QStringLiteral("insert into docs values (1, 1, 1, 1, 'ab', 'memo')"));
        c.exec(QStringLiteral("insert into docs values (2, 0, 2, 2, 'cd', 'other')"));
    }
    const QString path = fileIn(dir, QStringLiteral("docs.dbf"));
    // Another program's forms: N(6,2) at 1, L at 7, F(20,10) at 8, N(10,0) at 28.
    patchField(path, 1, 1, " -0.00");
    patchField(path, 1, 7, "Y");
    patchField(path, 1, 8, "  1234567.1000000000");
    patchField(path, 1, 28, "    1234.5");
    patchField(path, 2, 7, "n");
    QByteArray file = dbftest::readFile(path);
    file[1] = 99; // a header date the engine would replace
    dbftest::writeFile(path, file);
    const QString memo = fileIn(dir, QStringLiteral("docs.fpt"));
    const QByteArray before = dbftest::readFile(path), memoBefore = dbftest::readFile(memo);

    Conn c(dir, Format::FoxPro2);
    for (const char *sql : {"update docs set N = N, L = L, D = D, W = W, C = C, NOTE = NOTE",
                            "update docs set N = N + 0, L = not not L, D = D * 1, NOTE = NOTE || ''",
                            "update docs set N = -0.0, W = 1234.5 where rowid = 1"}) {
        c.exec(QString::fromLatin1(sql));
        EXPECT_EQ(dbftest::readFile(path).toHex().toStdString(), before.toHex().toStdString()) << sql;
        EXPECT_EQ(dbftest::readFile(memo), memoBefore) << sql;
    }
    // Another value is written in the engine's form.
    c.exec(QStringLiteral("update docs set L = 0 where rowid = 1"));
    EXPECT_EQ(fieldBytes(path, 1, 7, 1), QByteArray("F"));
}

// A leading byte-order mark written by SQL is a letter of the value: a memo
// stores the text as its UTF-8 bytes and gives it back with the mark; a
// character field, whose code page lacks it, refuses it; and an update that
// appends nothing keeps a memo stored with the mark as it was.
TEST(DbfExact, ByteOrderMarkWrittenBySqlIsKept)
{
    for (const Format format : kFormats) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfbom"));
        Conn c(dir, format);
        c.exec(QStringLiteral("create table docs (NAME Varchar(10), NOTE Memo)"));
        c.exec(QStringLiteral("insert into docs (NAME, NOTE) values ('bom', char(65279) || 'abc')"));
        c.exec(QStringLiteral("insert into docs (NAME, NOTE) values ('bound', ?)"), {QStringLiteral("\uFEFFxyz")});
        EXPECT_EQ(c.query(QStringLiteral("select NOTE from docs order by rowid")),
                  (QList<QVariantList>{{QStringLiteral("\uFEFFabc")}, {QStringLiteral("\uFEFFxyz")}}))
            << dbf::formatName(format).toStdString();
        const QString path = fileIn(dir, QStringLiteral("docs.dbf")), memo = fileIn(dir, memoName(format));
        EXPECT_TRUE(dbftest::readFile(memo).contains("\xEF\xBB\xBF"
                                                     "abc"));
        const QByteArray before = dbftest::readFile(path), memoBefore = dbftest::readFile(memo);
        const QString error =
            testenv::errorOf([&] { c.exec(QStringLiteral("insert into docs values (char(65279) || 'x', 'y')")); });
        EXPECT_TRUE(error.contains(QStringLiteral("cannot be stored"))) << error.toStdString();
        c.exec(QStringLiteral("update docs set NOTE = NOTE || ''"));
        EXPECT_EQ(dbftest::readFile(path), before) << dbf::formatName(format).toStdString();
        EXPECT_EQ(dbftest::readFile(memo), memoBefore) << dbf::formatName(format).toStdString();
        EXPECT_EQ(c.scalar(QStringLiteral("select NOTE from docs where NAME = 'bom'")),
                  QVariant(QStringLiteral("\uFEFFabc")));
    }
}

// Text that begins with the letters whose code-page bytes are a UTF-8
// byte-order mark ("ï»¿" in cp1252) would read back as the mark and the
// rest: it is refused (insert, update, import) and nothing changes. The same
// letters before bytes that are no UTF-8 read back as they are, and so are
// stored.
TEST(DbfExact, LettersThatSpellAByteOrderMarkAreNotTakenForOne)
{
    const QString misread = QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBFhello");
    const QString kept = QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBF"
                                           "caf\xC3\xA9");
    for (const Format format : kFormats) {
        const std::string label = dbf::formatName(format).toStdString();
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfmark"));
        {
            Conn c(dir, format);
            c.exec(QStringLiteral("create table docs (NAME Varchar(10), NOTE Memo)"));
            c.exec(QStringLiteral("insert into docs values ('kept', ?)"), {kept});
            c.exec(QStringLiteral("insert into docs values ('plain', 'plain')"));
            const QString path = fileIn(dir, QStringLiteral("docs.dbf")), memo = fileIn(dir, memoName(format));
            const QByteArray before = dbftest::readFile(path), memoBefore = dbftest::readFile(memo);
            for (const char *sql :
                 {"insert into docs values ('new', ?)", "update docs set NOTE = ? where NAME = 'plain'"}) {
                const QString error = testenv::errorOf([&] { c.exec(QString::fromLatin1(sql), {misread}); });
                EXPECT_TRUE(error.contains(QStringLiteral("byte-order mark"))) << label << " " << error.toStdString();
                EXPECT_EQ(dbftest::readFile(path), before) << label << " " << sql;
                EXPECT_EQ(dbftest::readFile(memo), memoBefore) << label << " " << sql;
            }
            EXPECT_EQ(c.query(QStringLiteral("select NOTE from docs order by rowid")),
                      (QList<QVariantList>{{kept}, {QStringLiteral("plain")}}))
                << label;
        }
        if (format != Format::FoxPro2)
            continue;
        // The same through the program: the file fails with the message, the run says so.
        const QString folder = testenv::makeTempDir(QStringLiteral("dbfmarkfiles"));
        dbftest::writeFile(fileIn(folder, QStringLiteral("mis.txt")), misread.toUtf8());
        dbftest::writeFile(fileIn(folder, QStringLiteral("ok.txt")), QByteArray("fine"));
        const auto [exitCode, log] = importInto(dir, folder, QStringLiteral("NOTE"));
        EXPECT_NE(exitCode, 0) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("byte-order mark"))) << log.toStdString();
        Conn c(dir, format);
        EXPECT_EQ(c.query(QStringLiteral("select NAME, NOTE from docs where NAME in ('mis', 'ok') order by rowid")),
                  (QList<QVariantList>{{QStringLiteral("ok"), QStringLiteral("fine")}}));
    }
}

// A Visual FoxPro memo flagged binary holds bytes: an import stores a UTF-16
// file there byte for byte, as it does into a blob.
TEST(DbfExact, VisualFoxProBinaryMemoTakesFilesAsBytes)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfbinmemo"));
    {
        Conn c(dir, Format::VisualFoxPro);
        c.exec(QStringLiteral("create table docs (NAME Varchar(20), NOTE Blob)"));
    }
    // The blob field (P, flagged binary) becomes a memo flagged binary.
    const QString path = fileIn(dir, QStringLiteral("docs.dbf"));
    QByteArray file = dbftest::readFile(path);
    ASSERT_EQ(file[32 + 32 + 11], 'P');
    ASSERT_EQ(file[32 + 32 + 18], '\x04');
    file[32 + 32 + 11] = 'M';
    dbftest::writeFile(path, file);

    const QByteArray utf16("\xFF\xFEh\0i\0\n\0", 8);
    const QString folder = testenv::makeTempDir(QStringLiteral("dbfbinfiles"));
    dbftest::writeFile(fileIn(folder, QStringLiteral("u16.txt")), utf16);
    const auto [exitCode, log] = importInto(dir, folder, QStringLiteral("NOTE"));
    EXPECT_EQ(exitCode, 0) << log.toStdString();
    Conn c(dir, Format::VisualFoxPro);
    EXPECT_EQ(c.scalar(QStringLiteral("select NOTE from docs where NAME = 'u16'")), QVariant(utf16));
}
