// The SQL window over a large result, offscreen: time from the start of the
// process until the grid has painted its first rows, and peak memory while
// the grid is scrolled to the end.
// Usage: qv_grid_window_bench first  <sqlite file> <sql>
//        qv_grid_window_bench scroll <sqlite file> <sql>
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "gui/ULineNumberEditor.h"
#include "platform/dac/UniConnection.h"
#include "ui/sqlwindow/USqlForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <sys/resource.h>

namespace {

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}

int main(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 appMs = started.elapsed();
    if (argc < 4) {
        std::fprintf(stderr, "usage: qv_grid_window_bench first|scroll <sqlite file> <sql>\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    try {
        TUniConnection c(QStringLiteral("SQLite"));
        c.SetDatabase(QString::fromLocal8Bit(argv[2]));
        c.Connect();
        TSqlForm form(&c);
        form.resize(1000, 700);
        form.show();
        form.grab(); // the empty window as the user opens it
        form.edtSql->setPlainText(QString::fromLocal8Bit(argv[3]));
        const qint64 readyMs = started.elapsed();
        form.actRunSqlExecute();
        const QImage shown = form.grab().toImage(); // paints the visible rows
        const qint64 firstMs = started.elapsed();
        TDataSet *ds = form.DataSetSql;
        if (mode == "first") {
            std::printf("first page painted: %lld ms after start (application %lld ms, window open %lld ms, "
                        "run to painted %lld ms), %d rows in the grid, %lld rows read, picture %dx%d\n",
                        static_cast<long long>(firstMs), static_cast<long long>(appMs), static_cast<long long>(readyMs),
                        static_cast<long long>(firstMs - readyMs), form.GridModel->rowCount(),
                        static_cast<long long>(ds->RowsRead()), shown.width(), shown.height());
            return 0;
        }
        QElapsedTimer t;
        t.start();
        QTableView *grid = form.grdData;
        int repaints = 0;
        while (form.GridModel->canFetchMore(QModelIndex())) {
            grid->scrollToBottom();
            QCoreApplication::processEvents();
            ++repaints;
        }
        grid->scrollToBottom();
        form.grab();
        std::printf("scrolled to row %d in %lld ms (%d scroll steps, each repainted), peak RSS %ld KB\n",
                    form.GridModel->rowCount(), static_cast<long long>(t.elapsed()), repaints, peakRssKb());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
