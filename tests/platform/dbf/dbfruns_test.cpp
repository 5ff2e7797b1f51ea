// Runs that change one DBF table one after another or at once: a run tells
// the truth about its transaction, never writes into a table another run
// dropped or replaced, and never writes a row another run changed after the
// statement chose it. The files are compared byte for byte.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <functional>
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

// Table t (NAME, M) of FoxPro 2 with the rows a and b.
QString makeFolder()
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfruns"));
    Conn c(dir, Format::FoxPro2);
    c.exec(QStringLiteral("create table t (NAME Varchar(20), M Memo)"));
    c.exec(QStringLiteral("insert into t values ('a', 'memo of a')"));
    c.exec(QStringLiteral("insert into t values ('b', 'memo of b')"));
    return dir;
}

// A copy of the file moved over it, as a program that saves by rename does.
void replaceByRename(const QString &path)
{
    const QString copy = path + QStringLiteral(".new");
    dbftest::writeFile(copy, dbftest::readFile(path));
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

// DROP TABLE and CREATE TABLE change the folder at once: a ROLLBACK (or a
// rollback to a savepoint) after them is refused as after a row write, and
// COMMIT then ends the transaction with the folder as the statements left it.
TEST(DbfRuns, DropAndCreateAreWritesARollbackCannotUndo)
{
    struct Case {
        QStringList statements;
        const char *rollback;
        QStringList tablesAfter;
    };
    const QList<Case> cases = {
        {{"begin", "drop table t"}, "rollback", {}},
        {{"savepoint s", "drop table t"}, "rollback to s", {}},
        {{"begin", "create table n (A Varchar(5))"}, "rollback", {"n", "t"}},
        {{"begin", "savepoint s", "create table n (A Varchar(5))"}, "rollback to s", {"n", "t"}},
    };
    for (const Case &k : cases) {
        const QString dir = makeFolder();
        Conn c(dir, Format::FoxPro2);
        for (const QString &sql : k.statements)
            c.exec(sql);
        const QString error = testenv::errorOf([&] { c.exec(QString::fromLatin1(k.rollback)); });
        EXPECT_TRUE(error.contains(QStringLiteral("ROLLBACK cannot undo changes to DBF tables")))
            << k.statements.join(QLatin1String("; ")).toStdString() << ": " << error.toStdString();
        c.exec(QStringLiteral("commit"));
        Conn after(dir, Format::FoxPro2);
        QStringList tables;
        for (const QVariantList &row :
             after.query(QStringLiteral("select name from sqlite_master where type = 'table' order by name")))
            tables << row[0].toString();
        EXPECT_EQ(tables, k.tablesAfter) << k.statements.join(QLatin1String("; ")).toStdString();
    }
    // A transaction that only reads still rolls back.
    const QString dir = makeFolder();
    Conn c(dir, Format::FoxPro2);
    c.exec(QStringLiteral("begin"));
    c.query(QStringLiteral("select * from t"));
    c.exec(QStringLiteral("rollback"));
}

// A run whose table another run dropped (and perhaps created again), or whose
// table or memo file was replaced by a rename, writes nothing: each row fails
// naming the table, and the files now in the folder keep their bytes. A DROP
// of such a table deletes nothing.
TEST(DbfRuns, WriterFailsOnATableDroppedOrReplacedByAnotherRun)
{
    struct Case {
        const char *label;
        std::function<void(const QString &dir)> otherRun;
    };
    const QList<Case> cases = {
        {"dropped",
         [](const QString &dir) {
             Conn b(dir, Format::FoxPro2);
             b.exec(QStringLiteral("drop table t"));
         }},
        {"dropped and created again",
         [](const QString &dir) {
             Conn b(dir, Format::FoxPro2);
             b.exec(QStringLiteral("drop table t"));
             b.exec(QStringLiteral("create table t (NAME Varchar(20), M Memo)"));
             b.exec(QStringLiteral("insert into t values ('new', 'memo of new')"));
         }},
        {"table replaced", [](const QString &dir) { replaceByRename(fileIn(dir, QStringLiteral("t.dbf"))); }},
        {"memo replaced", [](const QString &dir) { replaceByRename(fileIn(dir, QStringLiteral("t.fpt"))); }},
    };
    for (const Case &k : cases) {
        const QString dir = makeFolder();
        Conn a(dir, Format::FoxPro2);
        ASSERT_EQ(a.query(QStringLiteral("select NAME, M from t")).size(), 2);
        k.otherRun(dir);
        const QMap<QString, QByteArray> files = testenv::fileTree(dir);
        for (const char *sql : {"insert into t values ('late', 'memo of late')",
                                "update t set M = 'changed' where rowid = 1", "drop table t"}) {
            const QString error = testenv::errorOf([&] { a.exec(QString::fromLatin1(sql)); });
            EXPECT_TRUE(error.contains(QStringLiteral("dropped or replaced by another run")))
                << k.label << ": " << sql << ": " << error.toStdString();
            EXPECT_EQ(testenv::fileTree(dir), files) << k.label << ": " << sql;
        }
    }
}

// DROP TABLE waits for a row being written (the writers' lock) before it
// deletes the files.
TEST(DbfRuns, DropTableWaitsForTheWritersLock)
{
    const QString dir = makeFolder();
    const int fd = ::open(QFile::encodeName(fileIn(dir, QStringLiteral("t.dbf"))).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Conn c(dir, Format::FoxPro2);
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        flock(fd, LOCK_UN);
    });
    QElapsedTimer timer;
    timer.start();
    c.exec(QStringLiteral("drop table t"));
    const qint64 waited = timer.elapsed();
    release.join();
    ::close(fd);
    EXPECT_GE(waited, 350);
    EXPECT_TRUE(testenv::fileTree(dir).isEmpty());
}

// An UPDATE chose its row before it took the writers' lock; another run that
// renames, deletes or rewrites that row in between makes the row fail,
// naming it, and the files keep what the other run left. A change to another
// row does not matter.
TEST(DbfRuns, UpdateDoesNotWriteARowChangedAfterItWasChosen)
{
    struct Case {
        const char *otherRun;
        const char *failure; // nullptr: the update goes through
    };
    const QList<Case> cases = {
        {"update t set NAME = 'renamed' where NAME = 'a'", "was changed by another run"},
        {"update t set M = replace(hex(zeroblob(150)), '0', 'x') where NAME = 'a'", "was changed by another run"},
        {"delete from t where NAME = 'a'", "was deleted by another run"},
        {"update t set M = 'rewritten' where NAME = 'b'", nullptr},
    };
    for (const char *update :
         {"update t set M = meddle() where NAME = 'a'", "update t set M = meddle() where rowid = 1",
          "update t set M = meddle() where M like 'memo of a%'"}) {
        for (const Case &k : cases) {
            const QString dir = makeFolder();
            Conn a(dir, Format::FoxPro2);
            Conn b(dir, Format::FoxPro2);
            struct Meddle {
                Conn *other;
                QString sql;
                QMap<QString, QByteArray> files;
                QString dir;
            } meddle{&b, QString::fromLatin1(k.otherRun), {}, dir};
            // Runs between the statement's choice of the row and its write.
            const auto fn = [](sqlite3_context *ctx, int, sqlite3_value **) {
                auto *m = static_cast<Meddle *>(sqlite3_user_data(ctx));
                m->other->exec(m->sql);
                m->files = testenv::fileTree(m->dir);
                sqlite3_result_text(ctx, "from a", -1, SQLITE_STATIC);
            };
            ASSERT_EQ(sqlite3_create_function(a.db(), "meddle", 0, SQLITE_UTF8, &meddle, fn, nullptr, nullptr),
                      SQLITE_OK);
            const QString error = testenv::errorOf([&] { a.exec(QString::fromLatin1(update)); });
            const std::string label = std::string(update) + " / " + k.otherRun;
            if (!k.failure) {
                EXPECT_EQ(error, QString()) << label;
                EXPECT_EQ(a.scalar(QStringLiteral("select M from t where NAME = 'a'")),
                          QVariant(QStringLiteral("from a")))
                    << label;
                continue;
            }
            EXPECT_TRUE(error.contains(QString::fromLatin1(k.failure)) && error.contains(QStringLiteral("t.dbf")))
                << label << ": " << error.toStdString();
            ASSERT_FALSE(meddle.files.isEmpty()) << label;
            EXPECT_EQ(testenv::fileTree(dir), meddle.files) << label;
        }
    }
}
