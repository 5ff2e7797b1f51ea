// Object-tree benchmark: a SQLite database of 5,000 tables and 50 views, the
// main window logged on to it, and the time to fill the tree and paint it
// (the tree's Refresh, then a repaint of the window), against the catalog
// read of the same names alone, measured in the same run. Offscreen.
// Usage: qv_tree_bench [tables]
#include "db/UDBDictionary.h"
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBTypeChangeNotifier.h"
#include "lob/UQuorvane.h"
#include "ui/dialogs/UAppSettings.h"
#include "ui/logon/ULogonFormRegistry.h"
#include "ui/mainwindow/UDBObjectView.h"
#include "ui/mainwindow/UMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// The vector is sorted by value. The element at size/2 is returned: index 2 of 5 runs, or the
// upper middle for an even count.
double medianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // HOME and the XDG directories point into a temporary directory. Configuration the program
    // reads or writes goes there and is removed when the directory is destroyed.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    QApplication app(argc, argv);
    // The table count defaults to 5000. An argument that is not a number gives 0.
    const int tables = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;

    const QString file = home.path() + "/many.db";
    {
        // A separately named connection builds the file. removeDatabase runs only after the scope
        // has destroyed every handle to it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
        db.setDatabaseName(file);
        db.open();
        // All the creates run in one transaction, so SQLite commits once instead of once per
        // statement.
        db.transaction();
        QSqlQuery q(db);
        for (int i = 0; i < tables; ++i)
            q.exec(QString("create table t%1 (id integer primary key, doc blob)").arg(i, 5, 10, QChar('0')));
        for (int i = 0; i < 50; ++i)
            q.exec(QString("create view v%1 as select id from t00000").arg(i, 2, 10, QChar('0')));
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("make");

    RegisterLogonForms();
    TQuorvane::Instance();
    TAppSettings::ShowLaunch = false;
    // The logon dialog is replaced by a function that switches to SQLite and logs on to the
    // generated file, so no dialog is shown.
    TQuorvane::SetLogonDialog([&file](TDBObjectFactory *factory, TDBTypeChangeNotifier *notifier) {
        notifier->DBTypeChanged("SQLite");
        return factory->GetDBLogon()->LogonFromParams({"sqlite_database=" + file});
    });
    int rc = 0;
    {
        TMainForm form;
        form.resize(900, 600);
        // The first show logs on and fills the tree, as at program start.
        QElapsedTimer clock;
        clock.start();
        form.show();
        // Events are pumped until logon completes, for at most 60 seconds. firstMs then includes
        // the wait.
        while (!form.IsLoggedOn() && clock.elapsed() < 60000)
            QApplication::processEvents();
        form.repaint();
        const double firstMs = clock.nsecsElapsed() / 1e6;
        // The child count of the first child of the first top-level item is taken as the listed
        // table count. It must equal tables, or the run returns 1.
        const int shown = form.tvDB->topLevelItem(0)->child(0)->childCount();

        std::vector<double> catalog, fill;
        TDBDictionary *dictionary = form.ObjectView()->Dictionary();
        // Five runs each of the catalog read and of refresh with paint. The median of each is
        // reported.
        for (int run = 0; run < 5; ++run) {
            clock.restart();
            const QStringList names = dictionary->GetTables(QString());
            const QStringList views = dictionary->GetViews(QString());
            catalog.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            form.ObjectView()->Refresh();
            form.repaint();
            fill.push_back(clock.nsecsElapsed() / 1e6);
            // Any run whose catalog lists a wrong number of tables or views sets the exit code to
            // 1.
            if (names.size() != tables || views.size() != 50)
                rc = 1;
        }
        const double c = medianMs(catalog), f = medianMs(fill);
        std::printf("tables listed in the tree:       %d\n", shown);
        std::printf("show, log on, fill, paint:       %.1f ms\n", firstMs);
        std::printf("catalog read alone (median):     %.1f ms\n", c);
        std::printf("refresh and paint (median):      %.1f ms\n", f);
        std::printf("refresh+paint / catalog read:    %.2f\n", f / c);
        // Prints "yes" only when both the first show and the median refresh take under 1000 ms.
        std::printf("under one second:                %s\n", firstMs < 1000 && f < 1000 ? "yes" : "no");
        if (shown != tables)
            rc = 1;
        // Logs off while the form still exists, before it is destroyed at the end of the scope.
        form.actLogoff->trigger();
    }
    // Clears the replacement logon function before the application instance is deleted.
    TQuorvane::SetLogonDialog({});
    delete AppInstance;
    return rc;
}
