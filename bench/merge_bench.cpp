// Benchmark driver: merges one LOB column of an SQLite table into one file
// through TLobMerger and prints the rows and the elapsed time.
//
//   qv_merge_bench <database file> <table> <lob column> <target file>
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "lob/ULobMerger.h"
#include "lob/UQuorvane.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: qv_merge_bench <database file> <table> <lob column> <target file>\n");
        return 2;
    }
    try {
        TVarnell *varnell = TQuorvane::Instance();
        auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(varnell->DBObjectFactory.get());
        factory->SetDBType(QStringLiteral("SQLite"));
        if (!factory->GetDBLogon()->LogonFromParams({QStringLiteral("sqlite_database=") + args[0]}))
            throw Exception(QStringLiteral("logon failed"));
        TLobMerger merger(factory->GetConnection());
        merger.SetTable(args[1]);
        merger.SetLobField(args[2]);
        merger.SetTargetFile(args[3]);
        QElapsedTimer timer;
        timer.start();
        merger.Execute();
        const qint64 ms = timer.elapsed();
        const TConvertStatus &s = merger.Status();
        std::printf("rows=%d errors=%d ms=%lld\n", s.ProcessedCount, s.ErrorCount, static_cast<long long>(ms));
        return s.ErrorCount == 0 ? 0 : 1;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
