// What a connection keeps of a DBF table between statements (rows by name,
// memo blocks in use) follows every change: its own writes, and another
// connection's, which it must see as a fresh scan would.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>
#include <thread>

using dbf::Format;
using dbftest::Conn;

namespace {

// Table t (NAME, M) with rows r1 .. rn, memo "m<i>".
void makeTable(const QString &dir, Format format, int rows)
{
    Conn c(dir, format);
    c.exec(QStringLiteral("create table t (NAME Varchar(20), M Memo)"));
    for (int i = 1; i <= rows; ++i)
        c.exec(QStringLiteral("insert into t values (?, ?)"),
               {QStringLiteral("r%1").arg(i), QStringLiteral("m%1").arg(i)});
}

// Rows an update by name changes.
qlonglong updateByName(Conn &c, const QString &name, const QString &memo)
{
    c.exec(QStringLiteral("update t set M = ? where NAME = ?"), {memo, name});
    return c.scalar(QStringLiteral("select changes()")).toLongLong();
}

}

// A connection that has looked rows up by name sees the rows another
// connection appends, renames and deletes, and its own renames and deletes.
TEST(DbfIndex, LookupsByNameFollowEveryChange)
{
    for (Format format : {Format::FoxPro2, Format::DBase4}) {
        SCOPED_TRACE(dbf::formatName(format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfidx"));
        makeTable(dir, format, 6);
        Conn a(dir, format), b(dir, format);
        EXPECT_EQ(updateByName(a, QStringLiteral("r1"), QStringLiteral("a1")), 1);
        // Each change of b's, then a's lookups: the file's record count stays
        // the same where it can, so only the change itself tells.
        const struct {
            const char *change; // by b, or by a when it starts with "a:"
            const char *name;
            qlonglong rows;
        } cases[] = {
            {"update t set NAME = 'renamed' where NAME = 'r2'", "renamed", 1},
            {nullptr, "r2", 0},
            {"delete from t where NAME = 'r3'", "r3", 0},
            {"insert into t values ('new', 'b')", "new", 1},
            {"a:update t set NAME = 'mine' where NAME = 'r4'", "mine", 1},
            {nullptr, "r4", 0},
            {"a:delete from t where NAME = 'r5'", "r5", 0},
            {nullptr, "r6", 1},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(k.name);
            if (k.change && QLatin1String(k.change).startsWith(QLatin1String("a:")))
                a.exec(QString::fromLatin1(k.change + 2));
            else if (k.change)
                b.exec(QString::fromLatin1(k.change));
            EXPECT_EQ(updateByName(a, QLatin1String(k.name), QStringLiteral("a ") + QLatin1String(k.name)), k.rows);
        }
        QMap<QString, QString> expected = {
            {"r1", "a1"}, {"new", "a new"}, {"renamed", "a renamed"}, {"mine", "a mine"}, {"r6", "a r6"}};
        QMap<QString, QString> read;
        for (const QVariantList &row : b.query(QStringLiteral("select NAME, M from t")))
            read.insert(row[0].toString(), row[1].toString());
        EXPECT_EQ(read, expected);
    }
}

// Two connections rewriting memos of one table at once, each by name, each
// value larger than the last (fresh blocks) or not (in place): every row ends
// with its own last value, and no memo is shared by two rows.
TEST(DbfIndex, TwoConnectionsRewritingByNameKeepEveryMemoApart)
{
    const int rows = 60, rounds = 6;
    for (Format format : {Format::FoxPro2, Format::DBase4}) {
        SCOPED_TRACE(dbf::formatName(format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfidx2"));
        makeTable(dir, format, 2 * rows);
        auto value = [](int row, int round) {
            return QStringLiteral("row %1 round %2 ").arg(row).arg(round).repeated(1 + (round * 37 + row) % 9);
        };
        QString errors[2];
        auto writer = [&](int w) {
            try {
                Conn c(dir, format);
                for (int round = 1; round <= rounds; ++round)
                    for (int i = 1 + w * rows; i <= (w + 1) * rows; ++i)
                        if (updateByName(c, QStringLiteral("r%1").arg(i), value(i, round)) != 1)
                            errors[w] = QStringLiteral("r%1 not found").arg(i);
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
        int wrong = 0;
        for (const QVariantList &row : c.query(QStringLiteral("select NAME, M from t")))
            wrong += row[1].toString() != value(row[0].toString().mid(1).toInt(), rounds) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}
