// Generated values through DBF tables of every layout: whatever is written
// (insert or update, bound or as SQL text, through the engine or imported by
// the program) reads back as the same value, through the engine and through
// python's dbfread, or is refused and leaves the files as they were; writing
// the value a field holds leaves the files' bytes as they were; other rows
// never change.
#include "support/CmdLineRun.h"
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/Property.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <gtest/gtest.h>

using dbf::Format;
using dbftest::Conn;

namespace {

QString fileIn(const QString &dir, const QString &name)
{
    return QDir(dir).filePath(name);
}

struct Layout {
    const char *label;
    quint8 version;
    bool foxPro;
};

const std::vector<Layout> kLayouts = {{"dBase III", 0x83, false}, {"dBase IV", 0x8B, false}, {"dBase 7", 0x8C, false},
                                      {"FoxPro 2", 0xF5, true},   {"VFP 0x30", 0x30, true},  {"VFP 0x31", 0x31, true}};

// Pieces texts are made of: ASCII, blanks and line ends, control bytes (NUL,
// 1A that ends a dBase III memo, 1C and 7F that ICU's IBM code pages trade),
// the edges of cp1252 (its 80 and FF letters, no-break space), byte-order
// marks and the letters of a UTF-8 mark read in cp1252, mis-decoded letters,
// and letters cp1252 lacks.
const std::vector<QString> kPieces = {
    QStringLiteral("a"),
    QStringLiteral("Zq"),
    QStringLiteral("0"),
    QStringLiteral(" "),
    QStringLiteral("\t"),
    QStringLiteral("\r\n"),
    QStringLiteral("\f"),
    QString(QChar(0)),
    QStringLiteral("\x01"),
    QStringLiteral("\x1A"),
    QStringLiteral("\x1B"),
    QStringLiteral("\x1C"),
    QStringLiteral("\x7F"),
    QStringLiteral("\u00E9"),
    QStringLiteral("\u00FF"),
    QStringLiteral("\u20AC"),
    QStringLiteral("\u00A0"),
    QStringLiteral("\uFEFF"),
    QStringLiteral("\u00EF\u00BB\u00BF"),
    QStringLiteral("\u00C3\u00A9"),
    QStringLiteral("\u0416"),
    QStringLiteral("\u65E5"),
    QStringLiteral("\U0001F600"),
};

// Pieces that every layout stores in any order.
bool plain(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

rc::Gen<QString> genText(int maxPieces)
{
    return rc::gen::map(rc::gen::container<std::vector<size_t>>(rc::gen::inRange<size_t>(0, kPieces.size())),
                        [maxPieces](const std::vector<size_t> &picks) {
                            QString text;
                            for (size_t i = 0; i < picks.size() && int(i) < maxPieces; ++i)
                                text += kPieces[picks[i]];
                            return text;
                        });
}

// A number field and a numeral for it: a plain decimal of the field's width
// at most, with no more decimals than the field.
struct Number {
    char type;
    int width, decimals;
    QByteArray numeral;
    int significant; // digits from the first that is not 0
};

Number genNumber()
{
    Number n;
    n.type = *rc::gen::element('N', 'F');
    n.width = *rc::gen::inRange(1, 21);
    n.decimals = n.width < 3 ? 0 : *rc::gen::inRange(0, std::min(15, n.width - 2) + 1);
    bool negative = *rc::gen::arbitrary<bool>();
    int room = n.width - (n.decimals > 0 ? n.decimals + 1 : 0) - (negative ? 1 : 0);
    if (room < 1) {
        negative = false;
        room += 1;
    }
    const int whole = *rc::gen::inRange(1, room + 1);
    const int fraction = n.decimals > 0 ? *rc::gen::inRange(0, n.decimals + 1) : 0;
    QByteArray digits;
    for (int i = 0; i < whole + fraction; ++i)
        digits += char('0' + *rc::gen::inRange(i == 0 && whole > 1 ? 1 : 0, 10));
    n.numeral = (negative ? "-" : "") + digits.left(whole) + (fraction > 0 ? "." + digits.mid(whole) : QByteArray());
    // As a double must hold them: from the first digit that is not 0 to the
    // last of the whole part or the last fraction digit that is not 0.
    QByteArray significant = digits;
    while (significant.size() > whole && significant.endsWith('0'))
        significant.chop(1);
    int lead = 0;
    while (lead < significant.size() && significant[lead] == '0')
        ++lead;
    n.significant = int(significant.size()) - lead;
    return n;
}

// The numeral as the field holds it: the field's decimals, no sign on zero, right-aligned.
QByteArray stored(const Number &n)
{
    QByteArray body = n.numeral.startsWith('-') ? n.numeral.mid(1) : n.numeral;
    const qsizetype point = body.indexOf('.');
    QByteArray whole = point < 0 ? body : body.left(point), fraction = point < 0 ? QByteArray() : body.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    QByteArray text = whole + (n.decimals > 0 ? "." + fraction.leftJustified(n.decimals, '0') : QByteArray());
    if (n.numeral.startsWith('-') && text.count('0') + text.count('.') != text.size())
        text.prepend('-');
    return text.rightJustified(n.width, ' ');
}

// A value with its SQL text: bound, or written into the statement.
struct Written {
    QVariant bound;
    QString literal;
};

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

Written asText(const QString &text)
{
    return {text, QStringLiteral("cast(x'%1' as text)").arg(hex(text.toUtf8()))};
}

Written asBytes(const QByteArray &bytes)
{
    return {bytes, QStringLiteral("x'%1'").arg(hex(bytes))};
}

// Table t (C, N, M) of the layout, with a first row that nothing may change.
void makeTable(const QString &dir, const Layout &l, int charWidth, const Number &n)
{
    const QList<dbftest::Field> fields = {{"C", 'C', charWidth},
                                          {"N", n.type, n.width, n.decimals},
                                          {"M", 'M', l.version == 0x30 || l.version == 0x31 ? 4 : 10}};
    dbftest::writeFile(fileIn(dir, QStringLiteral("t.dbf")), dbftest::tableFile(l.version, fields, {}));
    dbftest::writeFile(fileIn(dir, l.foxPro ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt")),
                       dbftest::emptyMemo(l.foxPro));
}

QByteArray record(const QString &path, int recno)
{
    const QByteArray file = dbftest::readFile(path);
    const int header = qFromLittleEndian<quint16>(file.constData() + 8);
    const int length = qFromLittleEndian<quint16>(file.constData() + 10);
    return file.mid(header + (recno - 1) * length, length);
}

// The bytes a dBase memo holds for a text it gives back (no text mark there:
// bytes that read as text come back as text).
QByteArray memoBytesOf(const QString &text)
{
    if (text.startsWith(QChar(0xFEFF)))
        return text.toUtf8();
    QStringEncoder cp1252("windows-1252");
    return cp1252.encode(text);
}

struct Check {
    Conn &c;
    const QString &dir;
    const Layout &l;

    // Writes the value into the column of row recno (or a new row); true
    // when it was stored, false when refused with the files as they were.
    bool write(const QString &column, const Written &v, bool update, bool literal, qlonglong *recno)
    {
        const QMap<QString, QByteArray> before = testenv::fileTree(dir);
        const QString value = literal ? v.literal : QStringLiteral("?");
        const QVariantList binds = literal ? QVariantList() : QVariantList{v.bound};
        const QString error = testenv::errorOf([&] {
            if (update)
                c.exec(QStringLiteral("update t set %1 = %2 where rowid = %3").arg(column, value).arg(*recno), binds);
            else
                c.exec(QStringLiteral("insert into t (%1) values (%2)").arg(column, value), binds);
        });
        if (!error.isEmpty()) {
            RC_ASSERT(testenv::fileTree(dir) == before);
            return false;
        }
        if (!update)
            *recno = c.scalar(QStringLiteral("select max(rowid) from t")).toLongLong();
        return true;
    }

    QVariant read(const QString &column, qlonglong recno)
    {
        return c.scalar(QStringLiteral("select %1 from t where rowid = %2").arg(column).arg(recno));
    }

    // Writing what the field holds, as itself and as the value read, changes no byte.
    void equalWritesKeepTheBytes(const QString &column, qlonglong recno)
    {
        const QMap<QString, QByteArray> before = testenv::fileTree(dir);
        c.exec(QStringLiteral("update t set %1 = %1 where rowid = %2").arg(column).arg(recno));
        RC_ASSERT(testenv::fileTree(dir) == before);
        c.exec(QStringLiteral("update t set %1 = ? where rowid = %2").arg(column).arg(recno), {read(column, recno)});
        RC_ASSERT(testenv::fileTree(dir) == before);
    }
};

} // namespace

// Through the engine: a text into a character field, a numeral (as an
// integer, a real or text) into a number field of any width and decimals,
// and a text, bytes, an empty value or NULL into a memo, in the six layouts.
TEST(DbfGenerated, EveryValueReadsBackAsWritten)
{
    QV_CHECK_PROPERTY(5, [] {
        const Layout &l = *rc::gen::elementOf(kLayouts);
        const int charWidth = *rc::gen::inRange(1, 60);
        const Number n = genNumber();
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfgen"));
        makeTable(dir, l, charWidth, n);
        Conn c(dir, Format::DBase4);
        c.exec(QStringLiteral("insert into t values ('f', 1, 'first memo')"));
        const QString path = fileIn(dir, QStringLiteral("t.dbf"));
        const QByteArray first = record(path, 1);
        const bool update = *rc::gen::arbitrary<bool>();
        const bool literal = *rc::gen::arbitrary<bool>();
        qlonglong recno = 0;
        if (update)
            c.exec(QStringLiteral("insert into t values ('o', 0, 'another memo')"));
        recno = update ? 2 : 0;
        Check check{c, dir, l};
        RC_TAG(l.label, update ? "update" : "insert", literal ? "SQL text" : "bound");

        // Character field.
        const QString text = *genText(8);
        RC_LOG() << "C " << text.toUtf8().toHex().toStdString() << "\n";
        if (check.write(QStringLiteral("C"), asText(text), update, literal, &recno)) {
            QString want = text;
            while (!want.isEmpty() && (want.back() == QLatin1Char(' ') || want.back() == QChar(0)))
                want.chop(1);
            RC_ASSERT(check.read(QStringLiteral("C"), recno) == QVariant(want));
            check.equalWritesKeepTheBytes(QStringLiteral("C"), recno);
        } else {
            RC_ASSERT(!(plain(text) && text.size() <= charWidth));
        }

        // Number field.
        const int kind = *rc::gen::inRange(0, 3); // integer, real, text
        RC_LOG() << n.type << "(" << n.width << "," << n.decimals << ") " << n.numeral.toStdString() << " kind " << kind
                 << "\n";
        Written number{QString::fromLatin1(n.numeral), QLatin1Char('\'') + QString::fromLatin1(n.numeral) + '\''};
        const bool isWhole = !n.numeral.contains('.') && n.significant <= 18;
        if (kind == 0 && isWhole)
            number = {n.numeral.toLongLong(), QString::fromLatin1(n.numeral)};
        else if (kind == 1 && n.significant <= 15)
            number = {n.numeral.toDouble(), QString::fromLatin1(n.numeral) + (isWhole ? ".0" : "")};
        RC_ASSERT(check.write(QStringLiteral("N"), number, update, literal, &recno));
        RC_ASSERT(record(path, int(recno)).mid(1 + charWidth, n.width) == stored(n));
        const QVariant back = check.read(QStringLiteral("N"), recno);
        if (n.significant <= 15)
            RC_ASSERT(back.toDouble() == n.numeral.toDouble());
        else
            RC_ASSERT(back == QVariant(QString::fromLatin1(stored(n).trimmed())));
        check.equalWritesKeepTheBytes(QStringLiteral("N"), recno);

        // Memo.
        const int memoKind = *rc::gen::inRange(0, 4); // text, bytes, empty, NULL
        Written memo = asText(*genText(12));
        if (memoKind == 1)
            memo = asBytes(memo.bound.toString().toUtf8() + QByteArray(*rc::gen::inRange(0, 3), '\x81'));
        else if (memoKind == 2)
            memo = asText(QString(""));
        else if (memoKind == 3)
            memo = {QVariant(), QStringLiteral("NULL")};
        RC_LOG() << "M kind " << memoKind << " " << memo.literal.toStdString() << "\n";
        if (check.write(QStringLiteral("M"), memo, update, literal, &recno)) {
            const QVariant got = check.read(QStringLiteral("M"), recno);
            if (memoKind == 3) {
                RC_ASSERT(!got.isValid());
            } else if (memoKind == 1 || memoKind == 2) {
                // Bytes come back as bytes; a dBase memo gives bytes that read as text as that text.
                const QByteArray bytes = memo.bound.toByteArray();
                RC_ASSERT(got == memo.bound
                          || (!l.foxPro && got.typeId() == QMetaType::QString && memoBytesOf(got.toString()) == bytes)
                          || (memoKind == 2 && got == QVariant(QString(""))));
            } else {
                // Text comes back as text; text with control bytes from a dBase memo as its UTF-8 bytes.
                const QString want = memo.bound.toString();
                RC_ASSERT(got == QVariant(want) || (!l.foxPro && got == QVariant(want.toUtf8())));
            }
            check.equalWritesKeepTheBytes(QStringLiteral("M"), recno);
        } else {
            RC_ASSERT(memoKind == 0 || (memoKind == 1 && l.version == 0x83));
            RC_ASSERT(!plain(memo.bound.toString()));
        }
        RC_ASSERT(record(path, 1) == first);
        RC_ASSERT(check.read(QStringLiteral("M"), 1) == QVariant(QStringLiteral("first memo")));
    });
}

namespace {

// The records of a table as dbfread reads them: text fields as text, numbers
// as numbers, memos as the bytes it read (text encoded back in the table's
// code page, bytes it could not decode kept).
const char *const kDbfreadBytes = R"PY(
import sys, json, base64
import dbfread
t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='surrogateescape')
out = []
for r in t.records:
    m = r['M']
    if isinstance(m, str):
        m = m.encode(t.encoding, 'surrogateescape')
    out.append([r['C'], r['N'], None if m is None else base64.b64encode(bytes(m)).decode()])
print(json.dumps(out))
)PY";

} // namespace

// Through another reader: rows written by the engine in five layouts (dbfread
// reads no dBase 7 header) read in dbfread as the same text and numbers, and
// its memos hold the bytes the engine reads its value from.
TEST(DbfGenerated, DbfreadReadsTheSameValues)
{
    QV_CHECK_PROPERTY(
        2,
        [] {
            const Layout &l = *rc::gen::elementOf(kLayouts);
            RC_PRE(l.version != 0x8C);
            const int charWidth = *rc::gen::inRange(10, 60);
            const Number n = genNumber();
            const QString dir = testenv::makeTempDir(QStringLiteral("dbfgenread"));
            makeTable(dir, l, charWidth, n);
            Conn c(dir, Format::DBase4);
            const int rows = *rc::gen::inRange(1, 6);
            for (int i = 0; i < rows; ++i) {
                const Number value = *rc::gen::just(n); // the field's numeral for every row
                const QVariantList binds = {*genText(6), QString::fromLatin1(value.numeral), *genText(10)};
                testenv::errorOf([&] { c.exec(QStringLiteral("insert into t values (?, ?, ?)"), binds); });
            }
            const QList<QVariantList> engine = c.query(QStringLiteral("select C, N, M from t order by rowid"));
            const QJsonArray other =
                dbftest::pythonJson(QString::fromLatin1(kDbfreadBytes), {fileIn(dir, QStringLiteral("t.dbf"))}).array();
            RC_ASSERT(other.size() == engine.size());
            for (int i = 0; i < engine.size(); ++i) {
                const QJsonArray row = other[i].toArray();
                RC_LOG() << "row " << i << ": " << QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString()
                         << "\n";
                RC_ASSERT(row[0].toString() == engine[i][0].toString());
                if (n.significant <= 15)
                    RC_ASSERT(row[1].toDouble() == engine[i][1].toDouble());
                const QVariant memo = engine[i][2];
                const QByteArray bytes = QByteArray::fromBase64(row[2].toString().toLatin1());
                if (!memo.isValid())
                    RC_ASSERT(row[2].isNull());
                else if (memo.typeId() == QMetaType::QByteArray)
                    RC_ASSERT(bytes == memo.toByteArray());
                else
                    RC_ASSERT(bytes == memoBytesOf(memo.toString()));
            }
        },
        8);
}

// Through the program: files imported into a memo of each layout (insert, or
// update by name) come back as their bytes: a UTF-8 file as its text (or, in
// a dBase memo, text with control bytes as those bytes), other bytes as
// bytes, which a dBase memo gives as text when they read as text of its code
// page. A file the memo cannot take fails, named in the log, and adds no row.
TEST(DbfGenerated, ImportedFilesReadBackAsTheirBytes)
{
    QV_CHECK_PROPERTY(
        2,
        [] {
            const Layout &l = *rc::gen::elementOf(kLayouts);
            const bool update = *rc::gen::arbitrary<bool>();
            const QString db = testenv::makeTempDir(QStringLiteral("dbfgenimp"));
            const QList<dbftest::Field> fields = {{"NAME", 'C', 20},
                                                  {"M", 'M', l.version == 0x30 || l.version == 0x31 ? 4 : 10}};
            dbftest::writeFile(fileIn(db, QStringLiteral("t.dbf")), dbftest::tableFile(l.version, fields, {}));
            dbftest::writeFile(fileIn(db, l.foxPro ? QStringLiteral("t.fpt") : QStringLiteral("t.dbt")),
                               dbftest::emptyMemo(l.foxPro));
            const QString folder = testenv::makeTempDir(QStringLiteral("dbfgenfiles"));
            QMap<QString, QByteArray> files;
            const int count = *rc::gen::inRange(1, 4);
            for (int i = 0; i < count; ++i) {
                const QString name = QStringLiteral("f%1").arg(i);
                files[name] = *rc::gen::arbitrary<bool>()
                    ? genText(12).operator*().toUtf8()
                    : QByteArray::fromStdString(*rc::gen::container<std::string>(rc::gen::arbitrary<char>()));
                // Known to come back changed (the README says so): UTF-16 text
                // beginning with U+FFFE in a dBase memo.
                const QByteArray &f = files[name];
                RC_PRE(l.foxPro || !(f.startsWith("\xFF\xFE\xFE\xFF") || f.startsWith("\xFE\xFF\xFF\xFE")));
                dbftest::writeFile(fileIn(folder, name + QStringLiteral(".bin")), f);
            }
            if (update) {
                Conn c(db, Format::DBase4);
                for (const QString &name : files.keys())
                    c.exec(QStringLiteral("insert into t values (?, 'before')"), {name});
            }
            const QString work = testenv::makeTempDir(QStringLiteral("dbfgenwork"));
            const QString task = cmdline::writeTask(
                work, QStringLiteral("imp"), QStringLiteral("ilt"), {}, QStringLiteral("Import"),
                {{QStringLiteral("Table"), QStringLiteral("t")},
                 {QStringLiteral("LobField"), QStringLiteral("M")},
                 {QStringLiteral("NameField"), QStringLiteral("NAME")},
                 {QStringLiteral("LoadFolder"), folder},
                 {QStringLiteral("ImportType"), update ? QStringLiteral("1") : QStringLiteral("0")}});
            const QString log = fileIn(work, QStringLiteral("run.log"));
            const cmdline::RunResult r = cmdline::runTask(
                {QStringLiteral("source_db_type=DBF"), QStringLiteral("dbf_database=") + db}, task, log);
            const QString logText = cmdline::logLines(log).join(QLatin1Char('\n'));
            RC_TAG(l.label, update ? "update" : "insert");
            RC_LOG() << logText.toStdString() << "\n";
            RC_ASSERT(!r.crashed);
            Conn c(db, Format::DBase4);
            for (auto it = files.begin(); it != files.end(); ++it) {
                RC_LOG() << it.key().toStdString() << ": " << it.value().toHex().toStdString() << "\n";
                const QList<QVariantList> rows = c.query(QStringLiteral("select M from t where NAME = ?"), {it.key()});
                const bool failed = logText.contains(it.key() + QStringLiteral(".bin"));
                if (failed) {
                    RC_ASSERT(rows.size() == (update ? 1 : 0));
                    if (update)
                        RC_ASSERT(rows[0][0] == QVariant(QStringLiteral("before")));
                    continue;
                }
                RC_ASSERT(rows.size() == 1);
                const QVariant got = rows[0][0];
                const QByteArray back =
                    got.typeId() == QMetaType::QString ? got.toString().toUtf8() : got.toByteArray();
                const bool readAsText =
                    !l.foxPro && got.typeId() == QMetaType::QString && memoBytesOf(got.toString()) == it.value();
                // A file with a UTF-16 mark is read as UTF-16: its letters without the
                // mark, a U+FEFF right after the mark being one of the letters.
                QByteArray want = it.value();
                if (want.startsWith("\xFF\xFE") || want.startsWith("\xFE\xFF")) {
                    QStringDecoder utf16(want.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                                     : QStringDecoder::Utf16BE,
                                         QStringDecoder::Flag::ConvertInitialBom);
                    want = QString(utf16.decode(QByteArrayView(want).sliced(2))).toUtf8();
                }
                RC_ASSERT(back == want || readAsText);
            }
        },
        5);
}
