// Benchmark driver: imports one folder into one table through TLobImporter,
// inserting one row per file (name column "name", LOB column "data"), and
// prints the rows and the elapsed time. Used by import_bench.sh.
//
//   qv_import_bench sqlite <database file> <table> <folder>
//   qv_import_bench postgres <host> <port> <user> <password> <database> <table> <folder>
#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        TUniConnection conn;
        QString table, folder;
        if (args.size() == 4 && args[0] == QLatin1String("sqlite")) {
            conn.SetProviderName(QStringLiteral("SQLite"));
            conn.SetDatabase(args[1]);
            table = args[2];
            folder = args[3];
        } else if (args.size() == 8 && args[0] == QLatin1String("postgres")) {
            conn.SetProviderName(QStringLiteral("PostgreSQL"));
            conn.SetServer(args[1]);
            conn.SetPort(args[2].toInt());
            conn.SetUsername(args[3]);
            conn.SetPassword(args[4]);
            conn.SetDatabase(args[5]);
            table = args[6];
            folder = args[7];
        } else {
            std::fprintf(stderr,
                         "usage: qv_import_bench sqlite <db> <table> <folder>\n"
                         "       qv_import_bench postgres <host> <port> <user> <password> <db> <table> <folder>\n");
            return 2;
        }
        conn.Connect();
        TLobImportSession task;
        task.Table = table;
        task.LobField = QStringLiteral("data");
        task.NameField = QStringLiteral("name");
        task.IncludeNameExt = true;
        task.LoadFolder = folder;
        TLobImporter importer(&conn);
        importer.SetImportSession(&task);
        QElapsedTimer timer;
        timer.start();
        importer.Execute();
        const qint64 ms = timer.elapsed();
        const TConvertStatus &s = importer.Status();
        std::printf("rows=%d errors=%d ms=%lld\n", s.ProcessedCount, s.ErrorCount, static_cast<long long>(ms));
        return s.ErrorCount == 0 ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
