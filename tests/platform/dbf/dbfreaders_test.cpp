// Reading a DBF table while another connection writes it: a reader sees
// each value either before or after a write, never half rewritten.
#include "support/DbfTestSupport.h"
#include "support/TestEnv.h"

#include "platform/Exceptions.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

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
