// The result grid over a large result: time until the first page shows, and
// peak memory while the grid fetches to the end.
// Usage: qv_grid_bench create <sqlite file> <rows>
//        qv_grid_bench first  <sqlite file> <sql>   (prints the first page)
//        qv_grid_bench scroll <sqlite file> <sql>   (fetches to the end)
//        qv_grid_bench pgedit <host:port> <rows>    (PostgreSQL: rows of 1 MB
//          values, the first page shown, one cell posted: peak memory)
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "platform/dac/UniConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Peak resident size of the process so far, in kilobytes on Linux. It never decreases over the
// run.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// What a grid row paints: plain values as text, a large object's picture
// from its null-ness and size.
QByteArray rowText(const TDataGridModel &model, int row)
{
    // LOB cells are drawn from the model's null and size roles and not from their bytes. A
    // non-null value of 1048576 bytes shows as "(BLOB 1048576)" and a null one as "(empty)". Other
    // cells use their display text, and cells are joined by '|'.
    QByteArray line;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QModelIndex i = model.index(row, c);
        if (c)
            line += '|';
        if (model.data(i, TDataGridModel::IsLobRole).toBool())
            line += model.data(i, TDataGridModel::IsNullRole).toBool()
                ? QByteArray("(empty)")
                : "(BLOB " + QByteArray::number(model.data(i, TDataGridModel::DataSizeRole).toLongLong()) + ")";
        else
            line += model.data(i).toString().toUtf8();
    }
    return line;
}

}

int main(int argc, char **argv)
{
    // The timer starts before the application object is built, so the first-page time includes
    // startup.
    QElapsedTimer started;
    started.start();
    QCoreApplication app(argc, argv);
    // Every mode reads argv[3]: the row count for create and pgedit, or the SQL text for first and
    // scroll.
    if (argc < 4) {
        std::fprintf(stderr, "usage: qv_grid_bench create|first|scroll <sqlite file> <rows|sql>\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    if (mode == "pgedit") {
        try {
            TUniConnection c(QStringLiteral("PostgreSQL"));
            const QString target = QString::fromLocal8Bit(argv[2]);
            c.SetServer(target.section(u':', 0, 0));
            c.SetPort(target.section(u':', 1, 1).toInt());
            c.SetUsername(QStringLiteral("quorvane"));
            c.SetPassword(QStringLiteral("quorvane"));
            c.SetDatabase(QStringLiteral("quorvane_test"));
            c.Connect();
            // The process id in the table name keeps runs that happen at the same time from
            // sharing a table.
            const QString table = QStringLiteral("qv_grid_bench_%1").arg(QCoreApplication::applicationPid());
            c.ExecSQL(QStringLiteral("create table %1 (id integer primary key, name text, data bytea)").arg(table));
            // Each row holds one letter repeated 1048576 times, picked by n % 26. Row 3, for
            // example, gets chr(68), the letter D.
            c.ExecSQL(QStringLiteral(
                          "insert into %1 select n, 'row ' || n, convert_to(repeat(chr(65 + n % 26), 1048576), 'UTF8') "
                          "from generate_series(1, %2) n")
                          .arg(table)
                          .arg(QString::fromLatin1(argv[3]).toInt()));
            // This is the peak so far, which already includes the connection and the server-side
            // insert. It is not the current size.
            const long before = peakRssKb();
            long peak = 0;
            {
                TDataSet ds;
                TDataGridModel model;
                // The model is bound before the dataset opens, so it sees the first page as soon
                // as Open returns.
                model.SetDataSet(&ds);
                ds.SetConnection(&c);
                // Pages of 50 rows. At about 1 MB per value, a page is roughly 50 MB of values.
                ds.SetPageSize(50);
                ds.SetSQL(QStringLiteral("select * from %1 order by id").arg(table));
                ds.Open();
                // Sets column 1, the name column, of the current row and posts it. The peak is
                // read after the post.
                ds.Edit();
                ds.SetText(1, QStringLiteral("edited"));
                ds.Post();
                peak = peakRssKb();
                std::printf("rows %d in the grid after the post, peak RSS %ld KB (before opening %ld KB)\n",
                            model.rowCount(), peak, before);
            }
            c.ExecSQL(QStringLiteral("drop table %1").arg(table));
            return 0;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    try {
        TUniConnection c(QStringLiteral("SQLite"));
        c.SetDatabase(QString::fromLocal8Bit(argv[2]));
        c.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        c.Connect();
        // The create mode builds a table t with ids 1 to N, each named "row N". It then returns
        // without opening a grid.
        if (mode == "create") {
            c.ExecSQL(QStringLiteral("create table t (id integer primary key, name varchar(20))"));
            c.ExecSQL(QStringLiteral(
                          "insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                          "select i, 'row ' || i from n")
                          .arg(QString::fromLatin1(argv[3]).toLongLong()));
            return 0;
        }
        TDataSet ds;
        TDataGridModel model;
        model.SetDataSet(&ds);
        ds.SetConnection(&c);
        ds.SetSQL(QString::fromLocal8Bit(argv[3]));
        ds.Open();
        if (mode == "first") {
            // Prints at most 50 rows, or fewer when the result is shorter.
            for (int r = 0; r < std::min(50, model.rowCount()); ++r)
                std::printf("%s\n", rowText(model, r).constData());
            // stdout is flushed first so the page comes before the timing line when both streams
            // go to one place.
            std::fflush(stdout);
            std::fprintf(stderr, "first page: %lld ms after start, %lld rows read, editable %d\n",
                         static_cast<long long>(started.elapsed()), static_cast<long long>(ds.RowsRead()),
                         int(ds.CanModify()));
            return 0;
        }
        QElapsedTimer t;
        t.start();
        qint64 sizes = 0;
        // Each fetchMore appends rows. Only the range from the old row count to the new one is
        // rendered, so each row is rendered once.
        while (model.canFetchMore(QModelIndex())) {
            const int first = model.rowCount();
            model.fetchMore(QModelIndex());
            for (int r = first; r < model.rowCount(); ++r) // the rows scrolled past are painted once
                sizes += rowText(model, r).size();
        }
        // This is the process peak from startup, so it includes the connection and the first open
        // as well as the fetches.
        std::printf("rows %d, %lld ms, peak RSS %ld KB (%lld bytes of text painted)\n", model.rowCount(),
                    static_cast<long long>(t.elapsed()), peakRssKb(), static_cast<long long>(sizes));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
