#pragma once
// Import a folder into a table by an import task, export the column back by an
// export task, and compare the exported files with the originals byte for byte.
#include "blackbox/Backends.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace blackbox {

struct Backend {
    const char *label;
    std::function<QStringList()> logon;
    QString binaryType, textType, nameType;
    bool dropTable = true; // DBF tables live in a private temporary folder
};

// Each sample as a file of the folder.
inline void writeSamples(const QString &folder, const QMap<QString, QByteArray> &samples)
{
    for (auto it = samples.begin(); it != samples.end(); ++it)
        cmdline::writeFile(folder + "/" + it.key(), it.value());
}

// The import task of a round trip, in dir: the files "<name>.bin" of the
// folder into the table's (name, content).
inline QString writeImportTask(const QString &dir, const QString &table, const QString &files)
{
    const QString task = dir + "/imp.ilt";
    cmdline::writeIni(task,
                      {"[Import]", "Table=" + table, "LobField=content", "LoadFolder=" + files, "NameField=name",
                       "IncludeNameExt=0", "ImportType=0", "ExtType=1", "Ext=bin"});
    return task;
}

// The export task back: each row's content as "<name>.bin" in out.
inline QString writeExportTask(const QString &dir, const QString &table, const QString &out)
{
    const QString task = dir + "/exp.elt";
    cmdline::writeIni(task,
                      {"[Export]", "FromType=0", "Table=" + table, "LobField=content", "NameType=0", "NameField=name",
                       "ExtType=1", "Ext=bin", "UnloadFolder=" + out, "SubFolderCreateType=0"});
    return task;
}

// Files named "<name>.bin" go into a table of (name, content) and come back
// as "<name>.bin"; returns the exported tree for the caller to compare.
inline QMap<QString, QByteArray> roundTrip(const Backend &b, const QString &lobType,
                                           const QMap<QString, QByteArray> &samples)
{
    using namespace cmdline;
    const QString dir = testenv::makeTempDir("rt");
    const QString files = dir + "/files", out = dir + "/out", log = dir + "/run.log";
    writeSamples(files, samples);
    QDir().mkpath(out);
    const QString table = testenv::uniqueName("qvrt");
    const QStringList logon = b.logon();

    RunResult r = runSql(logon, dir,
                         QStringLiteral("create table %1 (name %2, content %3)").arg(table, b.nameType, lobType), log);
    EXPECT_EQ(r.exitCode, 0) << b.label << logLines(log).join('\n').toStdString();
    if (r.exitCode != 0)
        return {};

    QFile::remove(log);
    r = runTask(logon, writeImportTask(dir, table, files), log);
    QStringList lines = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << b.label << "\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), samples.size())) << b.label << "\n"
                                                                             << lines.join('\n').toStdString();

    QFile::remove(log);
    r = runTask(logon, writeExportTask(dir, table, out), log);
    lines = logLines(log);
    EXPECT_EQ(r.exitCode, 0) << b.label << "\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(!lines.isEmpty() && isSummary(lines.last(), samples.size())) << b.label << "\n"
                                                                             << lines.join('\n').toStdString();

    if (b.dropTable)
        runSql(logon, dir, "drop table " + table, dir + "/drop.log");
    return fileTree(out);
}

// Every database kind of the test machine, the MariaDB logon that of a limited user.
inline std::vector<Backend> backends(const LimitedMariaDbUser &my)
{
    const QString sqliteDb = testenv::makeTempDir("rtdb") + "/data.db";
    cmdline::writeFile(sqliteDb, {});
    const QString dbf = testenv::makeTempDir("rtdbf");
    std::vector<Backend> out;
    for (const testenv::Backend &k : testenv::kBackends) {
        const bool isDbf = QLatin1String(k.label) == QLatin1String("DBF");
        const QStringList logon = testenv::cmdLogon(k, isDbf ? dbf : sqliteDb, &my);
        out.push_back({k.title, [logon] { return logon; }, k.blobType, k.clobType, k.nameType, !isDbf});
    }
    return out;
}

}
