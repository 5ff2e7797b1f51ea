// The SQL window on a table with one large value: the table opened in the
// grid, then the large cell opened in the field editor (shown in hex), as a
// user does it, offscreen. Prints the time of each step and the memory the
// process holds and peaks at against its own baseline (the window open, no
// rows yet).
// Usage: qv_editor_bench create <sqlite file> <megabytes>
//        qv_editor_bench run    <sqlite file>
//        qv_editor_bench pgcreate <host:port> <table> <megabytes>
//        qv_editor_bench pgrun    <host:port> <table>
//        qv_editor_bench pgdrop   <host:port> <table>
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "gui/UHexEditor.h"
#include "gui/ULineNumberEditor.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UFieldEditForm.h"
#include "ui/fieldeditor/UHexDBViewForm.h"
#include "ui/fieldeditor/UTessaly.h"
#include "ui/sqlwindow/USqlForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Scans /proc/self/status for the line that starts with key. It returns the first space-separated
// token after the key: "VmRSS:\t 123456 kB" yields 123456. It returns -1 if the file cannot be
// read or the key is absent.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The resident size right now.
long rssKb()
{
    return statusKb("VmRSS:");
}
// The peak resident size since the last resetPeak, or since the process started.
long peakKb()
{
    return statusKb("VmHWM:");
}

// The peak starts again from what the process holds now.
void resetPeak()
{
    // If clear_refs cannot be opened, nothing is written and the peak keeps its earlier value.
    // Later peaks may then include memory from before the baseline.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The fixed seed 7 gives identical contents on every run. fillRange fills size/4 32-bit words, so
// only sizes that are multiples of 4 are fully written. Megabyte sizes shifted by 20 always are:
// 5<<20 = 5242880 bytes = 1310720 words.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

void connectPg(TUniConnection &c, const QString &target)
{
    c.SetServer(target.section(u':', 0, 0));
    c.SetPort(target.section(u':', 1, 1).toInt());
    c.SetUsername(QStringLiteral("quorvane"));
    c.SetPassword(QStringLiteral("quorvane"));
    c.SetDatabase(QStringLiteral("quorvane_test"));
    c.Connect();
}

// Returns 0 only when the hex editor reports the same byte count as the grid's size for the large
// cell, and 1 otherwise.
int runScenario(TUniConnection &c, const QString &table)
{
    TSqlForm form(&c);
    form.resize(1000, 700);
    form.show();
    // Painting before the baseline keeps the cost of the first paint of the empty window out of
    // the measured steps.
    form.grab();
    form.edtSql->setPlainText(QStringLiteral("select * from %1 order by id").arg(table));
    QCoreApplication::processEvents();
    // The baseline is taken after the window is painted and the SQL text is set. The peak is then
    // reset, so every later figure is measured from this point.
    const long baseline = rssKb();
    resetPeak();
    QElapsedTimer t;
    t.start();
    form.actRunSqlExecute();
    form.grab(); // the rows painted
    const qint64 openMs = t.elapsed();
    const long afterOpen = rssKb();
    const long openPeak = peakKb();
    // With "order by id", row 0 holds id 1, the large value, and column 1 is its data column.
    const QModelIndex big = form.GridModel->index(0, 1);
    const qint64 size = big.data(TDataGridModel::DataSizeRole).toLongLong();
    qint64 shownMs = -1;
    qint64 shownBytes = -1;
    QString tab;
    // Queued before the click, this lambda runs from the event loop while the editor is open. It
    // closes the editor, which lets the click finish. The lambda captures locals by reference, so
    // it must run before runScenario returns.
    QTimer::singleShot(0, &form, [&] {
        // The editor's window is up with its view bound: paint it, then close.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            modal->grab();
        shownMs = t.elapsed();
        // If the active view is not the hex form, shownBytes stays -1 and tab stays empty, so the
        // scenario returns 1.
        if (auto *hex = qobject_cast<THexDBViewForm *>(form.LobCellEditor->EditForm()->Selector()->GetActiveForm())) {
            shownBytes = hex->HexEditor()->DataSize();
            tab = hex->windowTitle();
        }
        if (modal)
            modal->close();
    });
    // A second reset makes clickPeak cover only the opening and closing of the editor, not the
    // earlier query.
    resetPeak();
    t.restart();
    form.grdDataCellClick(big);
    const long clickPeak = peakKb();
    const long afterClose = rssKb();
    std::printf("value %lld bytes; baseline %ld KB\n", static_cast<long long>(size), baseline);
    // Each figure is printed as a signed difference from the baseline, so memory that was freed
    // shows as a negative number.
    std::printf("open: rows shown %lld ms, held after %+ld KB, peak %+ld KB\n", static_cast<long long>(openMs),
                afterOpen - baseline, openPeak - baseline);
    std::printf("click: value shown (%s, %lld bytes) %lld ms, peak %+ld KB, held after closing %+ld KB\n",
                qPrintable(tab), static_cast<long long>(shownBytes), static_cast<long long>(shownMs),
                clickPeak - baseline, afterClose - baseline);
    // The larger of the two phase peaks, both measured against the same baseline.
    std::printf("scenario peak %+ld KB\n", std::max(openPeak, clickPeak) - baseline);
    return shownBytes == size ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the caller has already chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv_editor_bench create|run|pgcreate|pgrun|pgdrop ...\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    const QString target = QString::fromLocal8Bit(argv[2]);
    try {
        // Any mode that begins with "pg" connects to PostgreSQL. Modes other than pgcreate and
        // pgdrop, such as pgrun, run the scenario on the named table.
        if (mode.startsWith("pg")) {
            TUniConnection c(QStringLiteral("PostgreSQL"));
            connectPg(c, target);
            const QString table = QString::fromLocal8Bit(argv[3]);
            if (mode == "pgcreate") {
                // Dropping any existing table first lets pgcreate be run again with a new size.
                c.ExecSQL(QStringLiteral("drop table if exists %1").arg(table));
                c.ExecSQL(QStringLiteral("create table %1 (id integer primary key, data bytea, note text)").arg(table));
                TUniQuery q(&c);
                q.SetSQL(QStringLiteral("insert into %1 values (1, :v, 'big')").arg(table));
                // The size argument is in megabytes and is shifted into bytes: 64 becomes 64<<20 =
                // 67108864.
                q.ParamByName(QStringLiteral("v"))
                    .SetAsBlob(randomBytes(qsizetype(QByteArray(argv[4]).toLongLong()) << 20));
                q.Execute();
                // Adds ids 2 to 21, each with a 16-byte digest, so the grid shows 21 rows and only
                // id 1 is large.
                c.ExecSQL(QStringLiteral("insert into %1 select n, decode(md5(n::text), 'hex'), 'row ' || n "
                                         "from generate_series(2, 21) n")
                              .arg(table));
                return 0;
            }
            if (mode == "pgdrop") {
                c.ExecSQL(QStringLiteral("drop table if exists %1").arg(table));
                return 0;
            }
            return runScenario(c, table);
        }
        // Every mode not starting with "pg" treats the target as an SQLite file. Any mode other
        // than create runs the scenario on table t.
        TUniConnection c(QStringLiteral("SQLite"));
        c.SetDatabase(target);
        c.SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        c.Connect();
        if (mode == "create") {
            c.ExecSQL(QStringLiteral("create table t (id integer primary key, data blob, note text)"));
            TUniQuery q(&c);
            q.SetSQL(QStringLiteral("insert into t values (1, :v, 'big')"));
            q.ParamByName(QStringLiteral("v"))
                .SetAsBlob(randomBytes(qsizetype(QByteArray(argv[3]).toLongLong()) << 20));
            q.Execute();
            // The recursive CTE counts from 2 to 21, giving 20 small rows with 16 random bytes
            // each beside the large row 1.
            c.ExecSQL(QStringLiteral(
                "insert into t with recursive n(i) as (select 2 union all select i + 1 from n where i < 21) "
                "select i, randomblob(16), 'row ' || i from n"));
            return 0;
        }
        return runScenario(c, QStringLiteral("t"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
