// A DBF folder on a disk that fills up during an import: the run stops at
// the first file the disk refuses, with the system's own message, as runs on
// the other kinds do; the table holds exactly the files the log calls
// stored, and the rows of an earlier run are as they were, byte for byte.
#include "blackbox/Backends.h"
#include "support/DbfTestSupport.h"
#include "support/SmallFileSystem.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace cmdline;

namespace {

QStringList numberedFiles(const QString &folder, const QString &prefix, int n, int size, quint32 seed)
{
    QStringList names;
    for (int i = 1; i <= n; ++i) {
        const QString name = prefix + QString::number(i).rightJustified(3, u'0');
        writeFile(folder + "/" + name + ".bin", randomBytes(size, seed + quint32(i)));
        names << name;
    }
    return names;
}

// name -> content of every row of t.
QMap<QString, QByteArray> rowsOf(const QString &dir)
{
    QMap<QString, QByteArray> out;
    dbftest::Conn c(dir, dbf::Format::DBase4);
    for (const QVariantList &row : c.query(QStringLiteral("select NAME, CONTENT from t")))
        out.insert(row[0].toString(), row[1].toByteArray());
    return out;
}

QString importTask(const QString &dir, const QString &folder, bool update)
{
    return writeTask(dir, "imp", "ilt", {}, "Import",
                     {{"Table", "t"},
                      {"LobField", "content"},
                      {"NameField", "name"},
                      {"LoadFolder", folder},
                      {"ImportType", update ? "1" : "0"}});
}

}

TEST(DbfFullDisk, ImportStopsAtTheFirstFileTheDiskRefuses)
{
    struct Case {
        const char *format;
        bool update; // the second run rewrites the first run's rows with larger files
    };
    for (const Case &k :
         {Case{"dfFoxPro2", false}, Case{"dfdBaseIV", false}, Case{"dfVisualFoxPro", false}, Case{"dfFoxPro2", true}}) {
        SCOPED_TRACE(std::string(k.format) + (k.update ? " update" : " insert"));
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        testenv::SmallFileSystem fs("2m");
        QV_REQUIRE_MOUNTED(fs);
        const QString db = fs.path;
        const QStringList logon{"source_db_type=DBF", "dbf_database=" + db, QStringLiteral("dbf_format=") + k.format};
        ASSERT_EQ(runSql(logon, tmp.path(), "create table t (name varchar(40), content blob);", tmp.path() + "/c.log")
                      .exitCode,
                  0);
        const QString small = tmp.path() + "/small", big = tmp.path() + "/big";
        const QStringList first = numberedFiles(small, "a", 10, 4096, 1000);
        const QStringList files =
            k.update ? numberedFiles(big, "a", 10, 400000, 2000) : numberedFiles(big, "f", 300, 16384, 3000);
        ASSERT_EQ(runTask(logon, importTask(tmp.path(), small, false), tmp.path() + "/a.log").exitCode, 0);
        const QMap<QString, QByteArray> before = rowsOf(db);
        ASSERT_EQ(before.size(), first.size());

        const QString log = tmp.path() + "/run.log";
        const RunResult r = runTask(logon, importTask(tmp.path(), big, k.update), log);
        const QStringList lines = logLines(log);
        EXPECT_EQ(r.exitCode, 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        const QStringList stops = lines.filter(QRegularExpression("^The run stopped: "));
        ASSERT_EQ(stops.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(stops.first().contains("No space left on device")) << stops.first().toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(R"(\. (\d+) records are stored; nothing is stored from file (.+) on\.$)")
                .match(stops.first());
        ASSERT_TRUE(m.hasMatch()) << stops.first().toStdString();
        const int stored = m.captured(1).toInt();
        EXPECT_EQ(QFileInfo(m.captured(2)).completeBaseName(), files.value(stored));
        EXPECT_TRUE(isSummary(lines.last(), stored)) << lines.last().toStdString();

        // Exactly the files called stored are in the table, each whole; the
        // other rows are as the first run left them.
        QMap<QString, QByteArray> expected = before;
        for (int i = 0; i < stored; ++i)
            expected.insert(files.at(i), readFile(big + "/" + files.at(i) + ".bin"));
        EXPECT_EQ(rowsOf(db), expected);

        // Without a log file the stop line is an error line on standard error.
        const RunResult again = runQuorvane(logon + QStringList{"task=" + importTask(tmp.path(), big, k.update)});
        EXPECT_EQ(again.exitCode, 1);
        const QString err = QString::fromLocal8Bit(again.err);
        EXPECT_TRUE(err.startsWith("[error]\tThe run stopped: ") && err.contains("No space left on device"))
            << again.err.constData();
        EXPECT_EQ(rowsOf(db), expected);
    }
}
