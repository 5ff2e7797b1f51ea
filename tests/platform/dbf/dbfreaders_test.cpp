// Reading a DBF table while another connection writes it: a reader sees
// each value either before or after a write, never half rewritten.
#include "support/DbfTestSupport.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using dbf::Format;
using dbftest::Conn;

// A large memo rewritten in place (the new value fits its blocks) over and
// over by one connection while another reads it: every read is one of the
// two values whole, in every memo layout.
TEST(DbfReaders, ReaderNeverSeesAMemoHalfRewritten)
{
    const qsizetype size = 4 * 1024 * 1024;
    const QByteArray values[2] = {QByteArray(size, 'A'), QByteArray(size, 'B')};
    for (Format format : {Format::FoxPro2, Format::DBase4, Format::VisualFoxPro}) {
        SCOPED_TRACE(dbf::formatName(format).toStdString());
        const QString dir = testenv::makeTempDir(QStringLiteral("dbfread"));
        {
            Conn c(dir, format);
            c.exec(QStringLiteral("create table t (NAME Varchar(10), M Blob)"));
            c.exec(QStringLiteral("insert into t values ('r1', ?)"), {values[0]});
        }
        std::atomic<bool> writing{true};
        QString writeError;
        std::thread writer([&] {
            try {
                Conn c(dir, format);
                for (int i = 1; i <= 60; ++i)
                    c.exec(QStringLiteral("update t set M = ? where NAME = 'r1'"), {values[i % 2]});
            } catch (const Exception &e) {
                writeError = e.message();
            }
            writing = false;
        });
        int reads = 0, torn = 0;
        QString readError;
        try {
            Conn c(dir, format);
            while (writing || reads == 0) {
                const QByteArray got = c.scalar(QStringLiteral("select M from t")).toByteArray();
                ++reads;
                if (got != values[0] && got != values[1])
                    ++torn;
            }
        } catch (const Exception &e) {
            readError = e.message();
        }
        writer.join();
        EXPECT_EQ(writeError, QString());
        EXPECT_EQ(readError, QString());
        EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    }
}

// A writer that keeps the table's lock beyond the bounded wait fails a
// reader's statement with the message that names the table (a scan, a
// lookup by name, a memo), never ends the program.
TEST(DbfReaders, ReaderGivesUpOnALockHeldTooLongWithAMessage)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("dbfreadlock"));
    {
        Conn c(dir, Format::FoxPro2);
        c.exec(QStringLiteral("create table t (NAME Varchar(10), M Memo)"));
        c.exec(QStringLiteral("insert into t values ('r1', 'memo')"));
    }
    const QString path = QDir(dir).filePath(QStringLiteral("t.dbf"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    Conn c(dir, Format::FoxPro2);
    EXPECT_EQ(testenv::errorOf([&] { c.query(QStringLiteral("select NAME from t where NAME = 'r1'")); }),
              QStringLiteral("The table %1 is in use by another run.").arg(QDir::toNativeSeparators(path)));
    ::close(fd);
    EXPECT_EQ(c.scalar(QStringLiteral("select M from t where NAME = 'r1'")).toString(), QStringLiteral("memo"));
}
