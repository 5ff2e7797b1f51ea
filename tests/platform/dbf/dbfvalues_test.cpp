// Values through DBF tables of every layout and back: what comes out must be
// what went in (text, bytes, digits), or the write is refused and the files
// stay as they were. The engine is asked through SQL, the built program
// imports and exports, and python's readers check the files from outside.
#include "support/CmdLineRun.h"
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

using dbf::Format;
using dbftest::Conn;

namespace {

QString fileIn(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

using dbftest::emptyMemo;
using dbftest::Field;
using dbftest::tableFile;

struct Layout {
    const char *label;
    quint8 version;
    bool foxPro;
};

const QList<Layout> kLayouts = {{"dBase III", 0x83, false}, {"dBase IV", 0x8B, false}, {"dBase 7", 0x8C, false},
                                {"FoxPro 2", 0xF5, true},   {"VFP 0x30", 0x30, true},  {"VFP 0x31", 0x31, true}};

// Table t (NAME C(20), M memo) in the layout, without records.
void makeMemoTable(const QString &dir, const Layout &l)
{
    const QList<Field> fields = {{"NAME", 'C', 20}, {"M", 'M', l.version == 0x30 || l.version == 0x31 ? 4 : 10}};
    dbftest::writeFile(fileIn(dir, QStringLiteral("t.dbf")), tableFile(l.version, fields, {}));
    dbftest::writeFile(fileIn(dir, l.foxPro ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt")), emptyMemo(l.foxPro));
}

// The value's bytes as an export writes them: text as UTF-8, a blob as it is.
QByteArray exported(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

// UTF-8 text files with control bytes besides letters of the table's code page.
const QMap<QString, QByteArray> kControlTexts = {
    {QStringLiteral("nul"), QByteArray("a\0\xC3\xA9", 4)},
    {QStringLiteral("ansi"), QByteArray("\x1B[1;32m[ OK ]\x1B[0m fichier cr\xC3\xA9\xC3\xA9\r\n")},
    {QStringLiteral("soh"),
     QByteArray("Zo\xC3\xAB\x01Stra\xC3\x9F"
                "e")},
};

QStringList dbfLogon(const QString &dir)
{
    return {QStringLiteral("source_db_type=DBF"), QStringLiteral("dbf_database=") + dir};
}

// Imports the files of folder into t by NAME (insert or update); the run's log.
QString importFolder(const QString &db, const QString &folder, bool update, int *exitCode)
{
    const QString work = testenv::makeTempDir(QStringLiteral("dbfimp"));
    const QString task =
        cmdline::writeTask(work, QStringLiteral("imp"), QStringLiteral("ilt"), {}, QStringLiteral("Import"),
                           {{QStringLiteral("Table"), QStringLiteral("t")},
                            {QStringLiteral("LobField"), QStringLiteral("M")},
                            {QStringLiteral("NameField"), QStringLiteral("NAME")},
                            {QStringLiteral("IncludeNameExt"), QStringLiteral("0")},
                            {QStringLiteral("LoadFolder"), folder},
                            {QStringLiteral("ImportType"), update ? "1" : "0"}});
    const QString log = fileIn(work, QStringLiteral("run.log"));
    const cmdline::RunResult r = cmdline::runTask(dbfLogon(db), task, log);
    *exitCode = r.crashed ? -1 : r.exitCode;
    return cmdline::logLines(log).join(QLatin1Char('\n'));
}

// Exports M of every row of t as "<NAME>.bin"; the files by name.
QMap<QString, QByteArray> exportTable(const QString &db)
{
    const QString work = testenv::makeTempDir(QStringLiteral("dbfexp"));
    const QString out = fileIn(work, QStringLiteral("out"));
    QDir().mkpath(out);
    const QString task =
        cmdline::writeTask(work, QStringLiteral("exp"), QStringLiteral("elt"), {}, QStringLiteral("Export"),
                           {{QStringLiteral("FromType"), QStringLiteral("0")},
                            {QStringLiteral("Table"), QStringLiteral("t")},
                            {QStringLiteral("LobField"), QStringLiteral("M")},
                            {QStringLiteral("NameType"), QStringLiteral("0")},
                            {QStringLiteral("NameField"), QStringLiteral("NAME")},
                            {QStringLiteral("ExtType"), QStringLiteral("1")},
                            {QStringLiteral("Ext"), QStringLiteral("bin")},
                            {QStringLiteral("UnloadFolder"), out},
                            {QStringLiteral("SubFolderCreateType"), QStringLiteral("0")}});
    const QString log = fileIn(work, QStringLiteral("run.log"));
    const cmdline::RunResult r = cmdline::runTask(dbfLogon(db), task, log);
    EXPECT_EQ(r.exitCode, 0) << cmdline::logLines(log).join(QLatin1Char('\n')).toStdString();
    return testenv::fileTree(out);
}

} // namespace

// Text holding control bytes is text: written through SQL (insert, update in
// place, over a binary block) it reads back as the same text in every layout,
// and another program reads a FoxPro memo as that text too.
TEST(DbfValues, TextWithControlBytesReadsBackAsTheSameText)
{
    for (const Layout &l : kLayouts) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfctl"));
        makeMemoTable(dir, l);
        Conn c(dir, Format::DBase4);
        for (auto it = kControlTexts.begin(); it != kControlTexts.end(); ++it) {
            const QString text = QString::fromUtf8(it.value());
            c.exec(QStringLiteral("insert into t values (?, ?)"), {QStringLiteral("i_") + it.key(), text});
            c.exec(QStringLiteral("insert into t values (?, ?)"),
                   {QStringLiteral("u_") + it.key(), QString(700, QLatin1Char('p'))});
            c.exec(QStringLiteral("update t set M = ? where NAME = ?"), {text, QStringLiteral("u_") + it.key()});
            c.exec(QStringLiteral("insert into t values (?, ?)"),
                   {QStringLiteral("b_") + it.key(), QByteArray(300, '\x02')});
            c.exec(QStringLiteral("update t set M = ? where NAME = ?"), {text, QStringLiteral("b_") + it.key()});
        }
        c.exec(QStringLiteral("insert into t values ('plain', 'caf\u00e9')"));
        int rows = 0;
        for (const QVariantList &row : c.query(QStringLiteral("select NAME, M from t"))) {
            ++rows;
            const QString name = row[0].toString();
            const QByteArray want =
                name == QLatin1String("plain") ? QByteArray("caf\xC3\xA9") : kControlTexts.value(name.mid(2));
            EXPECT_EQ(exported(row[1]).toHex().toStdString(), want.toHex().toStdString())
                << l.label << " " << name.toStdString();
            if (l.foxPro) {
                EXPECT_EQ(row[1].typeId(), QMetaType::QString) << l.label << " " << name.toStdString();
            }
        }
        EXPECT_EQ(rows, 3 * 3 + 1) << l.label;
        if (l.foxPro) {
            const QJsonArray recs = dbftest::pythonJson(dbftest::dbfreadDumpCode()
                                                            + QStringLiteral("\nprint(json.dumps(dump(sys.argv[1])))"),
                                                        {fileIn(dir, QStringLiteral("t.dbf"))})
                                        .object()[QStringLiteral("records")]
                                        .toArray();
            ASSERT_EQ(recs.size(), 10) << l.label;
            for (const QJsonValue &r : recs) {
                const QString name = r.toArray()[0].toString();
                if (name != QLatin1String("plain")) {
                    EXPECT_EQ(r.toArray()[1].toString().toUtf8(), kControlTexts.value(name.mid(2)))
                        << l.label << " " << name.toStdString();
                }
            }
        }
    }
}

// The README's rule for a text column: a UTF-8 file comes back unchanged,
// here through the built program into a memo of every layout, by insert and
// by update, byte for byte.
TEST(DbfValues, Utf8FilesComeBackByteForByteThroughImportAndExport)
{
    for (const Layout &l : kLayouts) {
        const QString db = testenv::makeTempDir(QStringLiteral("dbfdb"));
        makeMemoTable(db, l);
        const QString first = testenv::makeTempDir(QStringLiteral("dbffiles"));
        const QString second = testenv::makeTempDir(QStringLiteral("dbffiles"));
        const QList<QString> names = kControlTexts.keys();
        for (int i = 0; i < names.size(); ++i) {
            // The update gives each row another file's content.
            dbftest::writeFile(fileIn(first, names[i] + QStringLiteral(".txt")), kControlTexts.value(names[i]));
            dbftest::writeFile(fileIn(second, names[i] + QStringLiteral(".txt")),
                               kControlTexts.value(names[(i + 1) % names.size()]));
        }
        int exitCode = -1;
        QString log = importFolder(db, first, false, &exitCode);
        ASSERT_EQ(exitCode, 0) << l.label << "\n" << log.toStdString();
        QMap<QString, QByteArray> got = exportTable(db);
        for (const QString &name : names)
            EXPECT_EQ(got.value(name + QStringLiteral(".bin")).toHex().toStdString(),
                      kControlTexts.value(name).toHex().toStdString())
                << l.label << " insert " << name.toStdString();
        log = importFolder(db, second, true, &exitCode);
        ASSERT_EQ(exitCode, 0) << l.label << "\n" << log.toStdString();
        got = exportTable(db);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(got.value(names[i] + QStringLiteral(".bin")).toHex().toStdString(),
                      kControlTexts.value(names[(i + 1) % names.size()]).toHex().toStdString())
                << l.label << " update " << names[i].toStdString();
    }
}

// Numbers of more digits than a double holds read as their exact decimal
// text, so `set A = A` gives every digit back: the table file stays the same
// byte for byte (header date included), and a copy of a row into a new one
// writes the same digits. Currency at its limits likewise.
TEST(DbfValues, NumbersBeyondADoublesDigitsReadAndWriteBackExactly)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfnum"));
    const QList<Field> numFields = {{"A", 'N', 20}, {"B", 'N', 20, 4}, {"F", 'F', 20, 4}, {"S", 'N', 10, 2}};
    const QList<QByteArray> numRecords = {
        "12345678901234567890123456789012345.1234 98765432109876.5432   1234.50",
        "-9999999999999999999-99999999999999.9999              0.1000     -0.05",
        "                   7                                                  ",
    };
    const QString nums = fileIn(dir, QStringLiteral("nums.dbf"));
    dbftest::writeFile(nums, tableFile(0x03, numFields, numRecords));
    const QList<Field> curFields = {{"K", 'C', 2}, {"Y", 'Y', 8}};
    QList<QByteArray> curRecords;
    for (const qint64 units : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), qint64(12345),
                               qint64(999999999999999)}) {
        QByteArray r = "k " + QByteArray(8, '\0');
        qToLittleEndian<qint64>(units, r.data() + 2);
        curRecords << r;
    }
    const QString cur = fileIn(dir, QStringLiteral("cur.dbf"));
    dbftest::writeFile(cur, tableFile(0x30, curFields, curRecords));
    const QByteArray numsBefore = dbftest::readFile(nums), curBefore = dbftest::readFile(cur);

    Conn c(dir, Format::DBase4);
    // Each value with its kind: SQLite compares text and numbers differently.
    const auto values = [&c](const QString &sql) {
        QStringList out;
        for (const QVariantList &row : c.query(sql)) {
            for (const QVariant &v : row)
                out << (!v.isValid()                           ? QStringLiteral("null")
                            : v.typeId() == QMetaType::QString ? QStringLiteral("text ") + v.toString()
                            : v.typeId() == QMetaType::Double  ? QStringLiteral("real ") + v.toString()
                                                               : QStringLiteral("int ") + v.toString());
        }
        return out;
    };
    EXPECT_EQ(values(QStringLiteral("select A, B, F, S from nums order by rowid")),
              (QStringList{"text 12345678901234567890", "text 123456789012345.1234", "text 98765432109876.5432",
                           "real 1234.5", "text -9999999999999999999", "text -99999999999999.9999", "real 0.1",
                           "real -0.05", "int 7", "null", "null", "null"}));
    EXPECT_EQ(values(QStringLiteral("select Y from cur order by rowid")),
              (QStringList{"text 922337203685477.5807", "text -922337203685477.5808", "real 1.2345",
                           "real 99999999999.9999"}));

    c.exec(QStringLiteral("update nums set A = A, B = B, F = F, S = S"));
    c.exec(QStringLiteral("update cur set Y = Y"));
    EXPECT_EQ(dbftest::readFile(nums).toHex().toStdString(), numsBefore.toHex().toStdString());
    EXPECT_EQ(dbftest::readFile(cur).toHex().toStdString(), curBefore.toHex().toStdString());

    // Copies of the rows hold the same bytes as the rows.
    c.exec(QStringLiteral("insert into nums select * from nums"));
    c.exec(QStringLiteral("insert into cur select * from cur"));
    const auto records = [](const QString &path, int count, int length) {
        const QByteArray file = dbftest::readFile(path);
        const int header = qFromLittleEndian<quint16>(file.constData() + 8);
        QList<QByteArray> out;
        for (int i = 0; i < count; ++i)
            out << file.mid(header + i * length, length);
        return out;
    };
    const QList<QByteArray> n = records(nums, 6, 71), y = records(cur, 8, 11);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(n[i + 3], n[i]) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(y[i + 4].toHex().toStdString(), y[i].toHex().toStdString()) << i;
}

// A negative number that rounds to zero at the field's decimals is written
// as zero, as its text would be; other values keep their sign.
TEST(DbfValues, NegativeNumberRoundedToZeroIsWrittenAsZero)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfneg"));
    const QString path = fileIn(dir, QStringLiteral("n.dbf"));
    dbftest::writeFile(path, tableFile(0x03, {{"V", 'N', 10, 2}}, {}));
    const QList<QPair<QVariant, QByteArray>> cases = {
        {-0.001, "      0.00"}, {-0.004, "      0.00"},  {QStringLiteral("-0.001"), "      0.00"}, {-0.0, "      0.00"},
        {-0.02, "     -0.02"},  {-1234.5, "  -1234.50"}, {QStringLiteral("-0.02"), "     -0.02"},
    };
    Conn c(dir, Format::DBase4);
    for (const auto &[value, stored] : cases)
        c.exec(QStringLiteral("insert into n values (?)"), {value});
    const QByteArray file = dbftest::readFile(path);
    const int header = qFromLittleEndian<quint16>(file.constData() + 8);
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(file.mid(header + i * 11 + 1, 10), cases[i].second) << cases[i].first.toString().toStdString();
}

// A field narrower than the values of its type (a damaged or hand-made
// header) would cut them: a memo pointer of one digit would point at
// another row's memo, a date of 4 bytes keep its year, a logical of no width
// write into the next field. Such a table is read-only: every write is
// refused naming the field, both files stay as they were, reads go on.
TEST(DbfValues, FieldTooNarrowForItsValuesRefusesWrites)
{
    struct Case {
        const char *label;
        QList<Field> fields;
        QList<QByteArray> records;
        QString write;
        const char *field; // named in the refusal
    };
    const QList<Case> cases = {
        {"memo pointer of 1 byte",
         {{"NAME", 'C', 4}, {"M", 'M', 1}},
         {"a   1", "b   2"},
         QStringLiteral("update t set M = 'a new value' where NAME = 'b'"),
         "M (M) is 1 bytes wide"},
        {"date of 4 bytes",
         {{"NAME", 'C', 4}, {"D", 'D', 4}, {"X", 'C', 3}},
         {"a   2020xyz"},
         QStringLiteral("insert into t (NAME, D) values ('b', '2024-02-29')"),
         "D (D) is 4 bytes wide"},
        {"logical of no width",
         {{"NAME", 'C', 4}, {"L", 'L', 0}, {"X", 'C', 3}},
         {"a   xyz"},
         QStringLiteral("update t set L = 1"),
         "L (L) is 0 bytes wide"},
    };
    for (const Case &k : cases) {
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfnarrow"));
        const QString table = fileIn(dir, QStringLiteral("t.dbf")), memo = fileIn(dir, QStringLiteral("t.dbt"));
        dbftest::writeFile(table, tableFile(0x83, k.fields, k.records));
        // dBase III memos at blocks 1 and 2; the next new one would go to block 12.
        QByteArray m(12 * 512, '\0');
        qToLittleEndian<quint32>(12, m.data());
        m.replace(512, 8, QByteArray("first\x1A\x1A\0", 8));
        m.replace(1024, 8, "second\x1A\x1A");
        dbftest::writeFile(memo, m);
        const QByteArray tableBefore = dbftest::readFile(table);

        Conn c(dir, Format::DBase4);
        EXPECT_EQ(c.query(QStringLiteral("select NAME from t")).size(), k.records.size()) << k.label;
        for (const QString &sql : {k.write, QStringLiteral("delete from t")}) {
            const std::string error = testenv::errorOf([&] { c.exec(sql); }).toStdString();
            EXPECT_NE(error.find(k.field), std::string::npos) << k.label << ": " << error;
            EXPECT_NE(error.find("read-only"), std::string::npos) << k.label << ": " << error;
        }
        EXPECT_EQ(dbftest::readFile(table).toHex().toStdString(), tableBefore.toHex().toStdString()) << k.label;
        EXPECT_EQ(dbftest::readFile(memo), m) << k.label;
    }
    // The same memo field 10 digits wide takes the value.
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfwide"));
    dbftest::writeFile(fileIn(dir, QStringLiteral("t.dbf")),
                       tableFile(0x83, {{"NAME", 'C', 4}, {"M", 'M', 10}}, {"a            1"}));
    QByteArray m(12 * 512, '\0');
    qToLittleEndian<quint32>(12, m.data());
    m.replace(512, 8, QByteArray("first\x1A\x1A\0", 8));
    dbftest::writeFile(fileIn(dir, QStringLiteral("t.dbt")), m);
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("insert into t values ('b', 'a new value')"));
    EXPECT_EQ(c.query(QStringLiteral("select NAME, M from t")),
              (QList<QVariantList>{{QStringLiteral("a"), QStringLiteral("first")},
                                   {QStringLiteral("b"), QStringLiteral("a new value")}}));
}

// A Visual FoxPro autoincrement field numbers new rows itself: each gets the
// descriptor's next value, which moves on by its step under the writer's
// lock, also between two connections (and through an import). A value of its
// own for the field, a step of 0 or a number past the largest integer is
// refused and leaves the file as it was.
TEST(DbfValues, VisualFoxProAutoIncrementNumbersNewRows)
{
    const auto table = [](qint32 next, quint8 step) {
        QByteArray id(4, '\0');
        qToLittleEndian<qint32>(2, id.data());
        return tableFile(0x31, {{"ID", 'I', 4, 0, 0x0C, next, step}, {"NAME", 'C', 10}}, {id + "first     "});
    };
    const auto descriptorNext = [](const QString &path) {
        return qFromLittleEndian<qint32>(dbftest::readFile(path).constData() + 32 + 19);
    };
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfauto"));
    const QString path = fileIn(dir, QStringLiteral("t.dbf"));
    dbftest::writeFile(path, table(5, 3));
    {
        Conn one(dir, Format::DBase4), two(dir, Format::DBase4);
        one.exec(QStringLiteral("insert into t (NAME) values ('x')"));
        two.exec(QStringLiteral("insert into t (NAME) values ('y')"));
        one.exec(QStringLiteral("insert into t (ID, NAME) values (NULL, 'z')"));
        EXPECT_EQ(descriptorNext(path), 14);
        one.exec(QStringLiteral("update t set NAME = 'x2', ID = ID where NAME = 'x'"));
        const QByteArray before = dbftest::readFile(path);
        for (const char *sql : {"insert into t (ID, NAME) values (99, 'w')", "update t set ID = 7 where NAME = 'y'",
                                "insert into t select * from t"}) {
            const std::string error = testenv::errorOf([&] { one.exec(QLatin1String(sql)); }).toStdString();
            EXPECT_NE(error.find("Column ID of t.dbf is numbered by the table"), std::string::npos)
                << sql << ": " << error;
        }
        EXPECT_EQ(dbftest::readFile(path), before);
        EXPECT_EQ(two.query(QStringLiteral("select ID, NAME from t order by rowid")),
                  (QList<QVariantList>{{qlonglong(2), QStringLiteral("first")},
                                       {qlonglong(5), QStringLiteral("x2")},
                                       {qlonglong(8), QStringLiteral("y")},
                                       {qlonglong(11), QStringLiteral("z")}}));
    }
    const QJsonArray recs =
        dbftest::pythonJson(dbftest::dbfreadDumpCode() + QStringLiteral("\nprint(json.dumps(dump(sys.argv[1])))"),
                            {path})
            .object()[QStringLiteral("records")]
            .toArray();
    ASSERT_EQ(recs.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recs[i].toArray()[0].toInt(), QList<int>({2, 5, 8, 11})[i]);

    struct Refused {
        qint32 next;
        quint8 step;
        const char *message;
    };
    for (const Refused &r : {Refused{5, 0, "has the step 0"},
                             Refused{std::numeric_limits<qint32>::max() - 2, 3, "has reached its largest value"}}) {
        const QString d = testenv::makeTempDir(QStringLiteral("dbfauto"));
        const QString p = fileIn(d, QStringLiteral("t.dbf"));
        dbftest::writeFile(p, table(r.next, r.step));
        Conn c(d, Format::DBase4);
        const std::string error =
            testenv::errorOf([&] { c.exec(QStringLiteral("insert into t (NAME) values ('x')")); }).toStdString();
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
        EXPECT_EQ(dbftest::readFile(p), table(r.next, r.step)) << r.message;
    }
}

// An import into a Visual FoxPro table with an autoincrement key numbers
// the rows one after another.
TEST(DbfValues, ImportNumbersAutoIncrementRows)
{
    const QString db = testenv::makeTempDir(QStringLiteral("dbfdb"));
    dbftest::writeFile(fileIn(db, QStringLiteral("t.dbf")),
                       tableFile(0x31, {{"ID", 'I', 4, 0, 0x0C, 1, 1}, {"NAME", 'C', 20}, {"M", 'M', 4}}, {}));
    dbftest::writeFile(fileIn(db, QStringLiteral("t.fpt")), emptyMemo(true));
    const QString files = testenv::makeTempDir(QStringLiteral("dbffiles"));
    for (const char *name : {"a", "b", "c"})
        dbftest::writeFile(fileIn(files, QLatin1String(name) + QStringLiteral(".txt")), QByteArray("text ") + name);
    int exitCode = -1;
    const QString log = importFolder(db, files, false, &exitCode);
    ASSERT_EQ(exitCode, 0) << log.toStdString();
    Conn c(db, Format::DBase4);
    EXPECT_EQ(c.query(QStringLiteral("select ID from t order by rowid")),
              (QList<QVariantList>{{qlonglong(1)}, {qlonglong(2)}, {qlonglong(3)}}));
}

// The DOS language drivers name their code pages: letters are read and
// written in those (as python's dbfread reads them), a letter the code page
// lacks is refused, and ASCII control bytes stay the bytes they are.
TEST(DbfValues, OemLanguageDriversReadAndWriteTheirCodePages)
{
    struct Case {
        quint8 driver;
        const char *text;
        const char *hex; // the text in the code page
    };
    const QList<Case> cases = {
        {0x01, "Grüße ½", "477281e16520ab"},       {0x1B, "Grüße ½", "477281e16520ab"},
        {0x02, "Façade Ø", "466187616465209d"},    {0x0A, "Façade Ø", "466187616465209d"},
        {0x1F, "Łódź Żółć", "9da264ab20bda28886"}, {0x87, "Łódź Żółć", "9da264ab20bda28886"},
        {0x24, "Ação São", "4187846f2053846f"},    {0x1C, "Élève Ç", "906c8a76652080"},
        {0x08, "Blåbær Ø", "426c86629172209d"},    {0x26, "Привет Ёж", "8fe0a8a2a5e220f0a6"},
        {0x65, "Привет Ёж", "8fe0a8a2a5e220f0a6"}, {0x13, "日本語", "93fa967b8cea"},
    };
    const QByteArray controls("a\x1A"
                              "b\x1C"
                              "c\x7F",
                              6);
    for (const Case &k : cases) {
        const std::string label = QStringLiteral("driver %1").arg(k.driver, 2, 16, QLatin1Char('0')).toStdString();
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfoem"));
        const QString path = fileIn(dir, QStringLiteral("t.dbf"));
        const QByteArray stored = QByteArray::fromHex(k.hex);
        dbftest::writeFile(path, tableFile(0x03, {{"W", 'C', 12}}, {stored.leftJustified(12, ' ')}, k.driver));
        Conn c(dir, Format::DBase4);
        EXPECT_EQ(c.scalar(QStringLiteral("select W from t")).toString(), QString::fromUtf8(k.text)) << label;
        c.exec(QStringLiteral("insert into t values (?)"), {QString::fromUtf8(k.text)});
        c.exec(QStringLiteral("insert into t values (?)"), {QString::fromLatin1(controls)});
        const QByteArray before = dbftest::readFile(path);
        const std::string refused = testenv::errorOf([&] {
                                        c.exec(QStringLiteral("insert into t values (?)"), {QStringLiteral("\u20ac")});
                                    }).toStdString();
        EXPECT_NE(refused.find("lacks it"), std::string::npos) << label << ": " << refused;
        EXPECT_EQ(dbftest::readFile(path), before) << label;
        const int header = 32 + 32 + 1;
        EXPECT_EQ(before.mid(header + 13 + 1, 12).toHex(), stored.leftJustified(12, ' ').toHex()) << label;
        EXPECT_EQ(before.mid(header + 26 + 1, 12), controls.leftJustified(12, ' ')) << label;
        EXPECT_EQ(c.query(QStringLiteral("select W from t where rowid = 3")),
                  (QList<QVariantList>{{QString::fromLatin1(controls)}}))
            << label;
        if (k.driver == 0x87)
            continue; // dbfread does not know this driver
        const QJsonArray recs =
            dbftest::pythonJson(dbftest::dbfreadDumpCode() + QStringLiteral("\nprint(json.dumps(dump(sys.argv[1])))"),
                                {path})
                .object()[QStringLiteral("records")]
                .toArray();
        ASSERT_EQ(recs.size(), 3) << label;
        EXPECT_EQ(recs[1].toArray()[0].toString(), QString::fromUtf8(k.text)) << label;
    }
}

// A rowid compared with a number finds the rows SQLite's own table finds for
// the same comparison (2, 2.0 and '2' are one number; 2.5 none).
TEST(DbfValues, RowidEqualityMatchesAsSqliteCompares)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfrowid"));
    dbftest::writeFile(fileIn(dir, QStringLiteral("t.dbf")),
                       tableFile(0x03, {{"NAME", 'C', 3}}, {"one", "two", "thr"}));
    Conn c(dir, Format::DBase4);
    c.exec(QStringLiteral("create temp table s (NAME text)"));
    c.exec(QStringLiteral("insert into s select NAME from t order by rowid"));
    for (const char *value : {"2", "2.0", "'2'", "'2.0'", "2.5", "0", "-1", "3.0000000001", "4294967298.0", "1e0",
                              "'x'", "NULL", "9.3e18"}) {
        const QString where = QStringLiteral(" where rowid = ") + QLatin1String(value);
        EXPECT_EQ(c.query(QStringLiteral("select NAME from t") + where),
                  c.query(QStringLiteral("select NAME from temp.s") + where))
            << value;
    }
}

// A dBase III memo without its end mark is refused before its bytes are
// held: reading the damaged memo of a large file costs no more memory than a
// piece of it, and the message names the memo.
TEST(DbfValues, DamagedDBase3MemoIsRefusedWithoutReadingItIntoMemory)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfd3"));
    dbftest::writeFile(fileIn(dir, QStringLiteral("t.dbf")),
                       tableFile(0x83, {{"NAME", 'C', 4}, {"M", 'M', 10}}, {"ok           1", "bad          2"}));
    const qint64 size = 600LL * 1024 * 1024;
    {
        QFile memo(fileIn(dir, QStringLiteral("t.dbt")));
        ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
        QByteArray head(1024, '\0');
        qToLittleEndian<quint32>(quint32(size / 512), head.data());
        head.replace(512, 4, "ok\x1A\x1A");
        head.replace(1024 - 4, 4, "bad!"); // block 2 starts here: no end mark to the end of the file
        memo.write(head);
        ASSERT_TRUE(memo.resize(size)); // sparse: no disk space, all zeros
    }
    struct rusage before;
    getrusage(RUSAGE_SELF, &before);
    Conn c(dir, Format::DBase4);
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'ok'")).toString(), QStringLiteral("ok"));
    const std::string error =
        testenv::errorOf([&] { c.query(QStringLiteral("select M from t where NAME = 'bad'")); }).toStdString();
    EXPECT_NE(error.find("the memo at block 2 has no end mark before the end of the file"), std::string::npos) << error;
    struct rusage after;
    getrusage(RUSAGE_SELF, &after);
    // Holding the memo would take all of it at once; pieces of it, freed as
    // they go, stay far below (a sanitizer keeps some of them a while).
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, size / 1024 / 2) << "KB more at the peak";
}

// A pointer into the middle of a dBase IV memo (no block mark there) reads
// as text up to an end mark; it may not run on into the next memo's block,
// so its value is refused as damaged, and rewriting the next memo in place
// cannot change what it reads. The other memos read and rewrite as before.
TEST(DbfValues, PointerIntoTheMiddleOfADBase4MemoIsDamaged)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfd4"));
    const QString memoPath = fileIn(dir, QStringLiteral("t.dbt"));
    dbftest::writeFile(
        fileIn(dir, QStringLiteral("t.dbf")),
        tableFile(0x8B, {{"NAME", 'C', 4}, {"M", 'M', 10}}, {"x            1", "y            3", "a            2"}));
    const auto block = [](const QByteArray &data) {
        QByteArray b("\xFF\xFF\x08\x00", 4);
        b += QByteArray(4, '\0');
        qToLittleEndian<quint32>(quint32(8 + data.size()), b.data() + 4);
        b += data + "\x1F\x1F";
        return b.leftJustified(((b.size() + 511) / 512) * 512, '\0');
    };
    const QByteArray x(700, 'x'), y("yyy\x1Ayyy", 7);
    QByteArray head(512, '\0');
    qToLittleEndian<quint32>(4, head.data());
    qToLittleEndian<quint16>(512, head.data() + 20);
    dbftest::writeFile(memoPath, head + block(x) + block(y));

    Conn c(dir, Format::DBase4);
    const auto damaged = [&c] {
        return testenv::errorOf([&] { c.query(QStringLiteral("select M from t where NAME = 'a'")); }).toStdString();
    };
    EXPECT_NE(damaged().find("the memo at block 2 runs into the memo at block 3"), std::string::npos) << damaged();
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'x'")).toString(), QString::fromLatin1(x));
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'y'")).toByteArray(), y);
    const qint64 memoSize = QFileInfo(memoPath).size();
    c.exec(QStringLiteral("update t set M = 'zz' where NAME = 'y'"));
    EXPECT_EQ(QFileInfo(memoPath).size(), memoSize); // in place
    EXPECT_NE(damaged().find("runs into the memo at block 3"), std::string::npos) << damaged();
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'x'")).toString(), QString::fromLatin1(x));
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'y'")).toString(), QStringLiteral("zz"));
}

// A file whose value SQLite cannot hand on to the DBF engine (over its
// 1,000,000,000-byte limit; text goes to it as UTF-16, 2 bytes a character)
// fails alone with its size and the limit in the message, not SQLite's bare
// "string or blob too big"; one far over it fails before it is read. The
// files around it are stored.
TEST(DbfValues, ImportOfAValueOverSqlitesLimitNamesTheLimit)
{
    const QString db = testenv::makeTempDir(QStringLiteral("dbfdb"));
    makeMemoTable(db, kLayouts[4]);
    const QString files = testenv::makeTempDir(QStringLiteral("dbffiles"));
    dbftest::writeFile(fileIn(files, QStringLiteral("small.txt")), "small");
    for (const auto &[name, size] : {std::pair{"text", 600LL * 1000 * 1000}, std::pair{"huge", 3100LL * 1000 * 1000}}) {
        QFile f(fileIn(files, QLatin1String(name) + QStringLiteral(".txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size)); // sparse zeros: valid UTF-8, no disk space
    }
    int exitCode = -1;
    const QString log = importFolder(db, files, false, &exitCode);
    EXPECT_EQ(exitCode, 2) << log.toStdString();
    for (const char *name : {"text", "huge"}) {
        const QRegularExpression line(QStringLiteral("The file \"[^\"]*/%1\\.txt\" \\(\\d+ bytes\\) is too large to be "
                                                     "stored in one statement: SQLite takes values of at most "
                                                     "1000000000 bytes, and text goes to it as UTF-16")
                                          .arg(QLatin1String(name)));
        EXPECT_TRUE(line.match(log).hasMatch()) << name << "\n" << log.toStdString();
    }
    EXPECT_FALSE(log.contains(QStringLiteral("too big"))) << log.toStdString();
    Conn c(db, Format::DBase4);
    EXPECT_EQ(c.query(QStringLiteral("select NAME, M from t")),
              (QList<QVariantList>{{QStringLiteral("small"), QStringLiteral("small")}}));
}

// Text written to a field of bytes (a blob field, a binary memo) is stored
// as its UTF-8 bytes, as SQLite holds it, and comes back as those bytes;
// bytes of another program's text memo that the code page cannot read as
// text come back as they are, not with replacement characters.
TEST(DbfValues, TextIntoBytesAndBytesThatAreNoTextKeepTheirBytes)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfbytes"));
    {
        Conn c(dir, Format::VisualFoxPro);
        c.exec(QStringLiteral("create table b (K Varchar(2), DATA Blob, G General)"));
        c.exec(QStringLiteral("insert into b values ('k', ?, ?)"),
               {QStringLiteral("caf\u00e9 \u65e5"), QStringLiteral("Zo\u00eb")});
        EXPECT_EQ(c.query(QStringLiteral("select DATA, G from b")),
                  (QList<QVariantList>{{QByteArray("caf\xC3\xA9 \xE6\x97\xA5"), QByteArray("Zo\xC3\xAB")}}));
    }
    // A Shift_JIS FoxPro table whose text memo holds a lead byte without its
    // second byte, and one whose memo is sound.
    const QString sj = testenv::makeTempDir(QStringLiteral("dbfsj"));
    dbftest::writeFile(fileIn(sj, QStringLiteral("t.dbf")),
                       tableFile(0xF5, {{"NAME", 'C', 4}, {"M", 'M', 10}}, {"bad          8", "good         9"}, 0x13));
    QByteArray memo = emptyMemo(true);
    memo.resize(8 * 64);
    for (const QByteArray &text : {QByteArray("ab\x81", 3), QByteArray("\x93\xfa\x96\x7b")}) {
        QByteArray b(8, '\0');
        qToBigEndian<quint32>(1, b.data());
        qToBigEndian<quint32>(quint32(text.size()), b.data() + 4);
        memo += (b + text).leftJustified(64, '\0');
    }
    qToBigEndian<quint32>(10, memo.data());
    dbftest::writeFile(fileIn(sj, QStringLiteral("t.fpt")), memo);
    Conn c(sj, Format::DBase4);
    EXPECT_EQ(c.query(QStringLiteral("select M from t order by rowid")),
              (QList<QVariantList>{{QByteArray("ab\x81", 3)}, {QStringLiteral("\u65e5\u672c")}}));
}

// A memo text of several million letters goes into the code page whole,
// letter for letter (it is converted piece by piece).
TEST(DbfValues, LargeTextMemoIsStoredLetterForLetter)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbflarge"));
    QString text(2500000, QLatin1Char('a'));
    for (qsizetype i = 0; i < text.size(); i += 999983)
        text[i] = QChar(0xE9);
    text[(1 << 20) - 1] = QChar(0x20AC);
    text[1 << 20] = QChar(0xE9);
    Conn c(dir, Format::VisualFoxPro);
    c.exec(QStringLiteral("create table t (M Memo)"));
    c.exec(QStringLiteral("insert into t values (?)"), {text});
    EXPECT_TRUE(c.scalar(QStringLiteral("select M from t")).toString() == text);
    const QByteArray memo = dbftest::readFile(fileIn(dir, QStringLiteral("t.fpt")));
    QByteArray want = text.toLatin1();
    want[(1 << 20) - 1] = '\x80';
    EXPECT_TRUE(memo.mid(512 + 8, want.size()) == want);
}
