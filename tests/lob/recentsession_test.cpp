// The copy of the running task that an interactive import leaves in the
// per-user folder, and its absence on the command line.
#include "lob/LobTestBackends.h"
#include "lob/ULobImportSession.h"
#include "lob/ULobImporter.h"
#include "shell/UApp.h"
#include "shell/ULog.h"
#include "shell/ULogAppender.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace lobtest;

namespace {

// Appender that keeps every line the global logger gives it, so the debug lines of a run can be
// checked.
class TCollectingAppender : public TLogAppender {
public:
    QStringList lines;
    void Append(const QString &line) override { lines << line; }
};

// The per-user copy of the last import task, under the generic data location.
QString RecentFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quorvane/recent.ilt");
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A one-file import into a new SQLite table; Execute runs it under whatever application object is
// current.
struct ImportRun {
    QString dir = testenv::makeTempDir(QStringLiteral("recent"));
    std::unique_ptr<TUniConnection> conn = Connect(testenv::backend("SQLite"), dir);
    TLobImportSession task;
    ImportRun()
    {
        conn->ExecSQL(QStringLiteral("create table docs (name text, data blob)"));
        WriteFile(dir + QStringLiteral("/in/a.bin"), "a");
        task.Table = QStringLiteral("docs");
        task.LobField = QStringLiteral("data");
        task.NameField = QStringLiteral("name");
        task.LoadFolder = dir + QStringLiteral("/in");
    }
    void Execute()
    {
        TLobImporter importer(conn.get());
        importer.SetImportSession(&task);
        importer.Execute();
    }
};

}

TEST(RecentSession, InteractiveRunsLeaveACopyOfTheTask)
{
    QFile::remove(RecentFile());
    // An existing file with another section: the run must keep that section and replace only the
    // Import keys.
    WriteFile(RecentFile(), "[Other]\r\nKey=kept\r\n[Import]\r\nTable=old\r\n");
    TApp app;
    app.GUIMode = true;
    // GUI mode on the global application object is what makes this run interactive.
    AppInstance = &app;
    TCollectingAppender debug;
    TLog::GlobalLogger()->AddAppender(&debug);
    ImportRun run;
    run.Execute();
    TLog::GlobalLogger()->RemoveAppender(&debug);
    AppInstance = nullptr;

    const QByteArray recent = ReadAll(RecentFile());
    EXPECT_TRUE(recent.startsWith("[Other]\r\nKey=kept\r\n[Import]\r\nTable=docs\r\n")) << recent.constData();
    EXPECT_TRUE(recent.contains("LoadFolder=" + run.task.LoadFolder.toUtf8() + "\r\n"));
    ASSERT_GE(debug.lines.size(), 2);
    // The first debug line names the task's source and target; the second repeats the whole recent
    // file as written.
    EXPECT_EQ(debug.lines[0], QStringLiteral("[debug]\tSession Desc: From : %1\r\nTo : docs").arg(run.task.LoadFolder));
    EXPECT_EQ(debug.lines[1], QStringLiteral("[debug]\t") + QString::fromUtf8(recent));
    // The file is rewritten in place, and no backup copy is left beside it.
    EXPECT_FALSE(QFile::exists(RecentFile() + QStringLiteral(".bak")));
}

TEST(RecentSession, CommandLineRunsLeaveNone)
{
    QFile::remove(RecentFile());
    ImportRun run;
    run.Execute(); // no application object
    EXPECT_FALSE(QFile::exists(RecentFile()));

    TApp app; // command-line mode
    AppInstance = &app;
    run.Execute();
    AppInstance = nullptr;
    EXPECT_FALSE(QFile::exists(RecentFile()));
}

TEST(LobConverter, WithoutAConnectionIsRefused)
{
    try {
        // Building a converter on a null connection throws at once.
        TLobImporter importer(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No database connection"));
    }
}
