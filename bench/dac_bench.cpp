// Data-access layer throughput: N large binary values written through one
// prepared statement, then read back forward-only and written to files.
// Usage: qv_dac_bench <provider> <server|dsn|file> <count> <size-bytes>
//   e.g. qv_dac_bench PostgreSQL 127.0.0.1:55432 100 1048576
#include "platform/dac/UniQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {
// Reports the peak resident size of the process so far, not its current size, and on Linux in
// kilobytes. The figure never drops, so the final reading covers the write phase as well as the
// read.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // All four arguments are required. Exit codes are 2 for usage, 1 for a caught Exception and 0
    // for success.
    if (argc < 5) {
        std::fprintf(stderr, "usage: qv_dac_bench <provider> <server|dsn|file> <count> <size>\n");
        return 2;
    }
    const QString provider = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    // Text that is not a number gives 0 here. With a count of 0 there are no inserts, no rows come
    // back and the throughput prints as 0.0.
    const int count = QString::fromLatin1(argv[3]).toInt();
    const qsizetype size = QString::fromLatin1(argv[4]).toLongLong();
    try {
        TUniConnection c(provider);
        const TProviderKind kind = c.ProviderKind();
        QString blobType = QStringLiteral("blob");
        // For SQLite the target is a database file, which ForceCreateDatabase lets the connection
        // create. For ODBC it is a DSN. Any other provider takes host:port.
        if (kind == TProviderKind::SQLite) {
            c.SetDatabase(target);
            c.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        } else if (kind == TProviderKind::ODBC) {
            c.SetServer(target);
        } else {
            c.SetServer(target.section(u':', 0, 0));
            c.SetPort(target.section(u':', 1, 1).toInt());
            c.SetUsername(QStringLiteral("quorvane"));
            c.SetPassword(QStringLiteral("quorvane"));
            c.SetDatabase(QStringLiteral("quorvane_test"));
            blobType = kind == TProviderKind::PostgreSQL ? QStringLiteral("bytea") : QStringLiteral("longblob");
        }
        // For ODBC the column type is guessed from the DSN text. "pg" is checked first, so a DSN
        // containing both "pg" and "my" gets bytea, and one with neither keeps "blob".
        if (kind == TProviderKind::ODBC && target.contains(QStringLiteral("pg")))
            blobType = QStringLiteral("bytea");
        else if (kind == TProviderKind::ODBC && target.contains(QStringLiteral("my")))
            blobType = QStringLiteral("longblob");
        c.Connect();
        // The process id in the table name keeps runs that happen at the same time from sharing a
        // table.
        const QString table = QStringLiteral("qv_bench_%1").arg(QCoreApplication::applicationPid());
        c.ExecSQL(QStringLiteral("create table %1 (id integer, data %2)").arg(table, blobType));
        // Every byte is written below, so the uninitialized allocation is never read. For example,
        // byte 2 is (2*131)&0xFF = 262&255 = 6.
        QByteArray value(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            value[i] = char((i * 131) & 0xFF);

        QElapsedTimer t;
        t.start();
        TUniQuery ins(&c);
        ins.SetSQL(QStringLiteral("insert into %1 (id, data) values (:id, :data)").arg(table));
        // The statement is prepared once, inside the timed span. Each pass only rebinds both
        // parameters and executes one row.
        ins.Prepare();
        for (int i = 0; i < count; ++i) {
            ins.ParamByName(QStringLiteral("id")).SetAsInteger(i);
            ins.ParamByName(QStringLiteral("data")).LoadFromBytes(value, ftBlob);
            ins.ExecSQL();
        }
        const qint64 writeMs = t.elapsed();
        const long rssAfterWrite = peakRssKb();

        QTemporaryDir dir;
        t.restart();
        TUniQuery sel(&c);
        // The loop below only moves forward, so the query is opened forward-only.
        sel.SetUniDirectional(true);
        sel.SetSQL(QStringLiteral("select id, data from %1").arg(table));
        sel.Open();
        int rows = 0;
        for (; !sel.Eof(); sel.Next()) {
            // Files are named by the read counter (0, 1, 2, …), not by the id column, so rows
            // returned in any order still get distinct names.
            sel.FieldByName(QStringLiteral("data")).SaveToFile(QDir(dir.path()).filePath(QString::number(rows)));
            ++rows;
        }
        // The read time stops before Close and the drop, so neither counts toward it.
        const qint64 readMs = t.elapsed();
        sel.Close();
        c.ExecSQL(QStringLiteral("drop table %1").arg(table));
        // 100 values of 1048576 bytes come to 100.0 MB. A 2000 ms write then prints 100*1000/2000
        // = 50.0 MB/s.
        const double mb = double(size) * count / (1024.0 * 1024.0);
        // A phase that takes 0 ms prints 0.0 MB/s, which avoids a division by zero.
        std::printf("%s: %d x %lld bytes; write %lld ms (%.1f MB/s), peak RSS %ld MB; read+save %d rows %lld ms (%.1f "
                    "MB/s), peak RSS %ld MB\n",
                    qPrintable(provider + u' ' + target), count, (long long)size, (long long)writeMs,
                    writeMs ? mb * 1000.0 / writeMs : 0.0, rssAfterWrite / 1024, rows, (long long)readMs,
                    readMs ? mb * 1000.0 / readMs : 0.0, peakRssKb() / 1024);
    } catch (const Exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
