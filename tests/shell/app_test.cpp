/*
 * Tests the application object's life cycle and the built program's start-up paths. The accessors,
 * the refusal of a second object, factory wiring, construction failures and runs are each checked
 * in one test. Construction failures go to stderr in command-line mode and to the report handler
 * in interactive mode. Command-line exit codes are checked in child copies of this test program,
 * one case per child. The global g_script sets what TestApp's overrides do; SetUp resets it and
 * TearDown deletes any application object left over. The ProgramBinary tests start the real
 * program with controlled environments and check its output, loaded libraries and network request.
 */
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBTypeChangeNotifier.h"
#include "db/adapters/sqlite/USqliteDBDictionary.h"
#include "db/adapters/sqlite/USqliteDBHelper.h"
#include "db/adapters/sqlite/USqliteDBLogonOption.h"
#include "lob/UCmdLineProcessor.h"
#include "lob/ULobCmdLineProcessor.h"
#include "lob/ULogonBatchFileCreator.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvane.h"
#include "lob/USessionManager.h"
#include "lob/UVarnellSessionObjectFactory.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"
#include "shell/UApp.h"
#include "shell/UDebugHelper.h"
#include "shell/UExceptionReport.h"
#include "shell/UExceptionStat.h"
#include "shell/UFileLogAppender.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"
#include "shell/USystemUtil.h"
#include "support/Errors.h"
#include "support/TestEnv.h"

#include "shell/URegistryUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Settings of the next test application object.
struct Script {
    // Returned by TestApp::IsCommandLineMode; with the default true, a construction failure goes
    // to stderr rather than to the report handler.
    bool commandLine = true;
    // Makes TestApp::CreateLobObjectFactory throw, so construction fails part-way through building
    // the owned services.
    bool failLobFactory = false;
    // Makes TestApp::CreateCmdLineProcessor throw, so an exception escapes the command-line run
    // instead of coming from Process.
    bool failProcessorCreation = false;
    std::function<bool()> process; // the command-line run
};
// Shared by TestApp and ScriptedProcessor and reset by AppTest::SetUp, so one test's settings
// never reach the next. The process member starts empty, so any test that reaches Process must set
// it first; calling an empty std::function throws std::bad_function_call.
Script g_script;

// Stands in for the real task processor. It checks that the run wired it up, then hands the
// outcome to the script.
class ScriptedProcessor : public TLobCmdLineProcessor {
public:
    bool Process() override
    {
        // When Process runs, the processor must already have its DB factory and a session factory
        // of the Varnell type. These checks run inside the child process of
        // CommandLineRunExitCodes.
        EXPECT_NE(DBFactory, nullptr);
        EXPECT_NE(dynamic_cast<TVarnellSessionObjectFactory *>(SessionFactory()), nullptr);
        // Its result becomes the run's success or failure; an exception thrown here is logged by
        // the run, as in the "run raises" case.
        return g_script.process();
    }
};

// Application object whose mode and creation hooks follow g_script. The LOB factory otherwise
// comes from TQuorvane, and the processor is always a ScriptedProcessor.
class TestApp : public TQuorvane {
public:
    bool IsCommandLineMode() override { return g_script.commandLine; }
    TLobObjectFactory *CreateLobObjectFactory() override
    {
        // Throwing from a factory hook during construction exercises the path that reports the
        // failure and discards the half-built object.
        if (g_script.failLobFactory)
            throw Exception(QStringLiteral("no LOB factory today"));
        return TQuorvane::CreateLobObjectFactory();
    }
    TCmdLineProcessor *CreateCmdLineProcessor() override
    {
        if (g_script.failProcessorCreation)
            throw Exception(QStringLiteral("task blew up"));
        return new ScriptedProcessor();
    }
};

// Collects every exception report while it lives and removes the handler when destroyed, so no
// later report reaches a dead object's list.
struct ReportCatcher {
    QStringList reports;
    ReportCatcher()
    {
        SetExceptionReportHandler([this](const QString &m) { reports.append(m); });
    }
    ~ReportCatcher() { SetExceptionReportHandler({}); }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override { g_script = Script(); }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so this is harmless when the test already freed
        // its object.
        delete AppInstance; // a test that failed half-way leaves nothing behind
        // The runner lambda may capture locals of the finished test by reference, so it must not
        // outlive that test.
        TVarnell::SetGUIRunner({});
    }
};

using testenv::errorOf;

} // namespace

TEST_F(AppTest, AccessorsBeforeDuringAndAfterTheApplicationObject)
{
    // With no application object, both accessors throw with their "not create." messages rather
    // than returning null.
    EXPECT_EQ(errorOf([] { TApp::Instance(); }), QStringLiteral("TApp not create."));
    EXPECT_EQ(errorOf([] { TVarnell::VarnellInstance(); }), QStringLiteral("TVarnell not create."));
    EXPECT_FALSE(TApp::IsGUIMode());

    // The first call creates the object; the next line shows that later calls return the same
    // pointer.
    TVarnell *app = TQuorvane::Instance();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(TQuorvane::Instance(), app);
    EXPECT_EQ(TApp::Instance(), app);
    EXPECT_EQ(TVarnell::VarnellInstance(), app);
    // ClassName reports the concrete type, not the type the accessor was called on.
    EXPECT_EQ(app->ClassName(), QStringLiteral("TQuorvane"));
    EXPECT_FALSE(TApp::IsGUIMode());

    // The owned services, wired as the task forms and the command line expect them.
    EXPECT_NE(dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get()), nullptr);
    EXPECT_NE(dynamic_cast<TMultipleProxyLobObjectFactory *>(app->LobObjectFactory.get()), nullptr);
    // The batch file creator is owned by the app, and the session manager holds only a raw pointer
    // to that same object.
    ASSERT_NE(app->BatchFileCreator, nullptr);
    EXPECT_EQ(app->BatchFileCreator->ParamName, QStringLiteral("task"));
    ASSERT_NE(app->SessionManager, nullptr);
    EXPECT_EQ(app->SessionManager->BatchFileCreator, app->BatchFileCreator.get());

    // A second application object is refused silently; the first stays.
    EXPECT_THROW(TVarnell::Construct<TQuorvane>(), EAbort);
    EXPECT_EQ(TVarnell::VarnellInstance(), app);

    // Destroying the object clears AppInstance, so both accessors throw again instead of handing
    // out a freed pointer.
    delete app;
    EXPECT_EQ(AppInstance, nullptr);
    EXPECT_EQ(errorOf([] { TApp::Instance(); }), QStringLiteral("TApp not create."));
    EXPECT_EQ(errorOf([] { TVarnell::VarnellInstance(); }), QStringLiteral("TVarnell not create."));
}

TEST_F(AppTest, ModeChoiceByParameterCount)
{
    // Only entries after the program path count: one entry means no parameters.
    EXPECT_FALSE(TApp::HasCommandLineParameters({QStringLiteral("/usr/bin/quorvane")}));
    EXPECT_TRUE(TApp::HasCommandLineParameters({QStringLiteral("quorvane"), QStringLiteral("x")}));
    // An empty string still counts as a parameter; only the number of entries matters.
    EXPECT_TRUE(TApp::HasCommandLineParameters({QStringLiteral("quorvane"), QString()}));
    EXPECT_TRUE(TApp::HasCommandLineParameters(
        {QStringLiteral("quorvane"), QStringLiteral("task=/t/a.ilt"), QStringLiteral("logfile=/t/a.log")}));
}

// AppNameFromPath drops the folder and one ".exe" match, and ExceptionLogFolderName capitalizes
// the first letter.
TEST_F(AppTest, ApplicationNameAndExceptionLogFolder)
{
    struct Case {
        const char *path, *name;
    } cases[] = {
        {"C:/tools/Tool.exe", "Tool"},     {"/opt/TOOL.EXE", "TOOL.EXE"}, {"a.exe.exe", "a.exe"},
        {"/usr/bin/quorvane", "quorvane"}, {"/x/my.exe.tool", "my.tool"},
    };
    // Removing ".exe" is case-sensitive and happens once. "TOOL.EXE" keeps its suffix, "a.exe.exe"
    // becomes "a.exe", and in "my.exe.tool" the inner ".exe" is what gets removed, giving
    // "my.tool".
    for (const Case &c : cases)
        EXPECT_EQ(TApp::AppNameFromPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
    // A lower-case first letter is raised ("quorvane" to "Quorvane"); a name that already starts
    // upper-case is unchanged.
    EXPECT_EQ(TApp::ExceptionLogFolderName(QStringLiteral("quorvane")), QStringLiteral("Quorvane"));
    EXPECT_EQ(TApp::ExceptionLogFolderName(QStringLiteral("Tool")), QStringLiteral("Tool"));
}

TEST_F(AppTest, ConstructionFailureInCommandLineModeGoesToStderr)
{
    // The LOB factory hook throws during construction, so Construct never returns an object.
    g_script.failLobFactory = true;
    ReportCatcher catcher;
    testing::internal::CaptureStderr();
    EXPECT_THROW(TVarnell::Construct<TestApp>(), EAbort);
    const std::string err = testing::internal::GetCapturedStderr();
    // In command-line mode the message is written to stderr with a newline, and nothing else is
    // written.
    EXPECT_EQ(err, "no LOB factory today\n");
    EXPECT_TRUE(catcher.reports.isEmpty()); // no dialog in command-line mode
    EXPECT_EQ(AppInstance, nullptr);        // the half-built object is gone

    // The same failure in interactive mode goes to the report handler instead. The list holds
    // exactly one entry because the command-line attempt added none.
    g_script.commandLine = false;
    EXPECT_THROW(TVarnell::Construct<TestApp>(), EAbort);
    EXPECT_EQ(catcher.reports, QStringList{QStringLiteral("no LOB factory today")});
    EXPECT_EQ(AppInstance, nullptr);
}

// The command-line run reads the process's own parameters, so each case runs
// in a child copy of this test program started with the case's parameters.
TEST_F(AppTest, CommandLineRunExitCodes)
{
    // Static, so the lambda installed in g_script can set it without a capture. Each child is a
    // new process, so it starts false in every case.
    static bool processRan = false;
    struct Case {
        const char *what;
        QStringList params;
        std::function<bool()> process;
        bool failCreation;
        int code;
        std::string err;
        bool processRuns;
    };
    // The parent sends only an index, and the child looks it up in this same table. Both processes
    // therefore see identical cases, and the index must stay within the table.
    const Case cases[] = {
        // Without parameters the processor cannot run.
        {"no parameters", {}, [] { return true; }, false, 1, "", false},
        {"completed", {"x=1"}, [] { return true; }, false, 0, "", true},
        {"run reports failure", {"x=1"}, [] { return false; }, false, 1, "", true},
        // Raised inside the run: logged on "cmdline", which without a log file writes to stderr.
        {"run raises",
         {"x=1"},
         []() -> bool { throw Exception(QStringLiteral("disk gone")); },
         false,
         1,
         "[error]\tdisk gone\n",
         true},
        // An exception escaping the command-line run: logged, told on stderr, exit code 1.
        {"escaping exception", {"x=1"}, [] { return true; }, true, 1, "task blew up\n", false},
    };

    // Only the loop below sets this variable, so a non-empty value means this process is a child
    // running one case.
    const QByteArray childCase = qgetenv("QV_APP_TEST_CASE");
    if (!childCase.isEmpty()) {
        const Case &c = cases[childCase.toInt()];
        // The child must see exactly the case's parameters after the program path; the "no
        // parameters" case needs an empty list here.
        ASSERT_EQ(QCoreApplication::arguments().mid(1), c.params);
        // Captures c by reference; this holds because cases lives until the child branch returns.
        g_script.process = [&c] {
            processRan = true;
            return c.process();
        };
        g_script.failProcessorCreation = c.failCreation;
        // Clears the debug log so that the checks after the run see only lines from this
        // construction and run.
        TDebugHelper::ClearDebugLog();
        std::unique_ptr<TVarnell> app(TVarnell::Construct<TestApp>());
        const QString appName = app->AppName;
        // Capture starts after construction, so c.err is compared against what Run alone writes.
        testing::internal::CaptureStderr();
        const int code = app->Run();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(processRan, c.processRuns);
        // The run leaves the object to its owner.
        EXPECT_EQ(AppInstance, app.get());
        // Destroying the object is what clears AppInstance; Run alone does not.
        app.reset();
        EXPECT_EQ(AppInstance, nullptr);
        const QString log = TDebugHelper::GetDebugLogText();
        // Construction or the run logs "Start <AppName>" at debug level, ending in CRLF.
        EXPECT_TRUE(log.contains(QStringLiteral("\t[debug]\tStart ") + appName + QStringLiteral("\r\n")))
            << log.toStdString();
        // When creating the processor fails, its message also reaches the debug log, besides
        // stderr.
        if (c.failCreation) {
            EXPECT_TRUE(log.contains(QStringLiteral("\t[debug]\ttask blew up\r\n"))) << log.toStdString();
        }
        // Command-line mode adds nothing to "Global".
        EXPECT_EQ(TLog::GlobalLogger()->Appenders, QList<TLogAppender *>{TDebugHelper::DebugLog()});
        // Returning here keeps a child from starting children of its own.
        return;
    }

    // Runs each case in its own child process, because the run reads the process's real
    // parameters.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_APP_TEST_CASE"), QString::number(i));
        child.setProcessEnvironment(env);
        // The filter makes the child run only this test, and the case's parameters follow it on
        // the command line.
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--gtest_filter=AppTest.CommandLineRunExitCodes")} + cases[i].params);
        // Waits up to 60 seconds for the child to finish.
        ASSERT_TRUE(child.waitForFinished(60000)) << cases[i].what;
        const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << cases[i].what;
        // The app's own exit code is checked inside the child; here, exit code 0 means every check
        // in the child passed.
        EXPECT_EQ(child.exitCode(), 0) << cases[i].what << ":\n" << out.constData();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << cases[i].what << ":\n" << out.constData();
    }
}

// Run in interactive mode hands control to the GUI runner. The error-capturing appenders exist
// only for the duration of that call.
TEST_F(AppTest, InteractiveRunCapturesErrorsOnlyWhileItRuns)
{
    g_script.commandLine = false;
    ReportCatcher catcher;
    TVarnell *app = TVarnell::Construct<TestApp>();
    // The error log path comes from the capitalized folder name. The file is removed first so the
    // text checks at the end see only this run.
    const QString logFile = GetExceptionLogFile(TApp::ExceptionLogFolderName(app->AppName));
    QFile::remove(logFile);
    bool ran = false;
    // Stands in for the event loop; what it returns becomes the result of Run (7 here).
    TVarnell::SetGUIRunner([&] {
        ran = true;
        EXPECT_TRUE(TApp::IsGUIMode());
        const auto &appenders = TLog::GlobalLogger()->Appenders;
        // During the run the global logger has three appenders, two of which are checked by
        // identity below.
        EXPECT_EQ(appenders.size(), 3);
        EXPECT_TRUE(appenders.contains(app->ErrorLogAppender.get()));
        EXPECT_TRUE(appenders.contains(TExceptionStat::ErrorMemoryLog()));
        EXPECT_EQ(app->ErrorLogAppender->Level, 3);
        EXPECT_EQ(app->ErrorLogAppender->FileName, logFile);

        // Info-level lines neither count as errors nor reach the error log file, as checked at the
        // end.
        TLog::GlobalLogger()->LogInfo(QStringLiteral("not an error"));
        EXPECT_FALSE(TExceptionStat::HasErrors());
        // An exception reaching the event loop: logged, reported, then cleared.
        app->HandleException(nullptr, Exception(QStringLiteral("disk full")));
        EXPECT_EQ(catcher.reports, QStringList{QStringLiteral("disk full")});
        EXPECT_FALSE(TExceptionStat::HasErrors());
        TLog::GlobalLogger()->LogError(QStringLiteral("second"));
        // With an error logged since the last clear, ReportIfErrors reports the given caption
        // rather than the error's own text.
        TExceptionStat::ReportIfErrors(QStringLiteral("Lob Import Has Exception."));
        EXPECT_EQ(catcher.reports.last(), QStringLiteral("Lob Import Has Exception."));
        return 7;
    });
    EXPECT_EQ(app->Run(), 7);
    EXPECT_TRUE(ran);
    // Run leaves the object alive and registered; its owner must delete it.
    EXPECT_EQ(AppInstance, app);
    delete app;
    EXPECT_EQ(AppInstance, nullptr);
    // Deleting the object removes the run's appenders and the error memory log, leaving only the
    // debug log.
    EXPECT_EQ(TLog::GlobalLogger()->Appenders, QList<TLogAppender *>{TDebugHelper::DebugLog()});
    EXPECT_EQ(TExceptionStat::ErrorMemoryLog(), nullptr);
    // With no error memory log, ReportIfErrors reports nothing, so the count stays at the two
    // reports from the run.
    TExceptionStat::ReportIfErrors(QStringLiteral("outside the run")); // nothing happens
    EXPECT_EQ(catcher.reports.size(), 2);

    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(f.readAll());
    // Errors are written with a "] [error]" prefix and end in CRLF.
    EXPECT_TRUE(text.contains(QStringLiteral("] [error]\tdisk full\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("] [error]\tsecond\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("not an error")));
}

namespace {
// An application object on the base's single-type factory ("DB"), made of the
// SQLite adapters for the test.
class SingleTypeApp : public TVarnell {
public:
    // Command-line mode, so Run goes to the task processor. With no parameters that fails and
    // returns 1.
    bool IsCommandLineMode() override { return true; }
    // The LOB factory is given directly; the DB factory comes from the base class's own creation.
    TLobObjectFactory *CreateLobObjectFactory() override { return new TMultipleProxyLobObjectFactory(); }
};
}

TEST_F(AppTest, NothingKeepsPointingAtAFreedApplicationObjectOrFactory)
{
    // Registers SQLite classes under the names the base factory creates by class name, so its DB
    // type can be built in this test.
    TRttiUtil::RegisterClassType(QStringLiteral("UDBDBLogonOption.TDBDBLogonOption"),
                                 [] { return static_cast<TObject *>(new TSqliteDBLogonOption()); });
    TRttiUtil::RegisterClassType(QStringLiteral("UDBDBDictionary.TDBDBDictionary"),
                                 [] { return static_cast<TObject *>(new TSqliteDBDictionary()); });
    TRttiUtil::RegisterClassType(QStringLiteral("UDBDBHelper.TDBDBHelper"),
                                 [] { return static_cast<TObject *>(new TSqliteDBHelper()); });
    // Two rounds show that a new object after a freed one is wired again, with no pointer left
    // over from the first.
    for (int round = 1; round <= 2; ++round) {
        std::unique_ptr<TVarnell> app(TVarnell::Construct<SingleTypeApp>());
        ASSERT_NE(app->DBObjectFactory, nullptr);
        // Both global factory roles point at the app's own factory while the app lives.
        EXPECT_EQ(SourceDBObjectFactory, app->DBObjectFactory.get()) << round;
        EXPECT_EQ(DestDBObjectFactory, app->DBObjectFactory.get()) << round;
        EXPECT_EQ(app->Run(), 1) << round; // no task parameters: the run fails, the object stays
        EXPECT_EQ(TVarnell::VarnellInstance(), app.get()) << round;
        app.reset();
        // Freed: the roles and the accessors say so instead of handing out freed memory.
        EXPECT_EQ(SourceDBObjectFactory, nullptr) << round;
        EXPECT_EQ(DestDBObjectFactory, nullptr) << round;
        // The accessor throws before the freed factory pointer is ever dereferenced.
        EXPECT_EQ(errorOf([] { TVarnell::VarnellInstance()->DBObjectFactory->GetDBType(); }),
                  QStringLiteral("TVarnell not create."))
            << round;
        EXPECT_EQ(errorOf([] { TApp::Instance(); }), QStringLiteral("TApp not create.")) << round;
    }
}

TEST_F(AppTest, LogonDialogSwitchesBothProxies)
{
    TVarnell *app = TQuorvane::Instance();
    // With no dialog hook installed, Logon throws this message.
    EXPECT_EQ(errorOf([app] { app->Logon(); }), QStringLiteral("The logon dialog is not available in this build."));

    TDBObjectFactory *shown = nullptr;
    // The hook receives the app's DB factory and a notifier. Calling DBTypeChanged on the notifier
    // switches both the DB proxy and the LOB proxy.
    TQuorvane::SetLogonDialog([&](TDBObjectFactory *factory, TDBTypeChangeNotifier *notifier) {
        shown = factory;
        notifier->DBTypeChanged(QStringLiteral("SQLite")); // the user picks a type in the list
        return true;
    });
    EXPECT_TRUE(app->Logon());
    // Cleared so that no later test finds a dialog that captures this test's locals.
    TQuorvane::SetLogonDialog({});
    EXPECT_EQ(shown, app->DBObjectFactory.get());
    EXPECT_EQ(app->DBObjectFactory->GetDBType(), QStringLiteral("SQLite"));
    EXPECT_EQ(static_cast<TMultipleProxyLobObjectFactory *>(app->LobObjectFactory.get())->DBType,
              QStringLiteral("SQLite"));
}

TEST_F(AppTest, SystemInfoLines)
{
    TVarnell *app = TQuorvane::Instance();
    // GetSystemInfo joins its lines with CRLF; with no open connection it has exactly three lines.
    const QStringList lines = app->GetSystemInfo().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), GetOSVersionText());
    EXPECT_EQ(lines.at(1), QStringLiteral("System Language: ") + GetSystemLanguage());
    EXPECT_EQ(lines.at(2), QStringLiteral("System Decimal Separator: ") + GetDecimalSeparator());

    // With the current type's connection open, the server version follows.
    auto *proxy = static_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
    // Choosing SQLite makes GetConnection return that type's connection.
    proxy->SetDBType(QStringLiteral("SQLite"));
    TUniConnection *connection = app->DBObjectFactory->GetConnection();
    ASSERT_NE(connection, nullptr);
    const QString dbFile = testenv::makeTempDir(QStringLiteral("sysinfo")) + QStringLiteral("/info.db");
    // The temporary QFile closes at the end of the statement, leaving an empty file that SQLite
    // opens as an empty database.
    QFile(dbFile).open(QIODevice::WriteOnly); // an empty file is an empty database
    connection->SetDatabase(dbFile);
    connection->Connect();
    const QStringList withDb = app->GetSystemInfo().split(QStringLiteral("\r\n"));
    ASSERT_EQ(withDb.size(), 4);
    // The fourth line appears only while the current type's connection is open, and it shows that
    // connection's ServerVersion.
    EXPECT_EQ(withDb.at(3), QStringLiteral("DB Version: ") + connection->ServerVersion());
    EXPECT_TRUE(withDb.at(3).startsWith(QStringLiteral("DB Version: 3."))) << withDb.at(3).toStdString();
    connection->Disconnect();
}

TEST_F(AppTest, BatchFileCreatorStartsWithTheCurrentLogon)
{
    TVarnell *app = TQuorvane::Instance();
    TDBLogon *logon = app->DBObjectFactory->GetDBLogon();
    ASSERT_NE(logon, nullptr);
    // A newly created application starts on the "Access" type, before any logon changes it.
    EXPECT_EQ(app->DBObjectFactory->GetDBType(), QStringLiteral("Access"));
    EXPECT_EQ(app->BatchFileCreator->SourceLogonOption, static_cast<TLogonOption *>(logon->GetLogonOption()));
    // Both the source and the target of the batch file creator start as the current logon's option
    // object.
    EXPECT_EQ(app->BatchFileCreator->TargetLogonOption, app->BatchFileCreator->SourceLogonOption);
}

namespace {
// Removes every display setting so no window system can be reached. It also points HOME and the
// XDG folders into the test's home, so the program's settings and data stay inside the test
// folders.
QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), testenv::homeDir());
    env.insert(QStringLiteral("XDG_DATA_HOME"), testenv::homeDir() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), testenv::homeDir() + QStringLiteral("/.config"));
    // A fresh runtime folder for each started program.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), testenv::makeTempDir(QStringLiteral("run")));
    return env;
}
}

TEST(ProgramBinary, AnyParameterRunsWithoutADisplay)
{
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment());
    // Any parameter selects command-line mode. Without a task it fails with a non-zero exit code
    // and writes nothing to stdout.
    p.start(QStringLiteral(QV_BINARY), {QStringLiteral("x")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, QString());
    // Only what the failure needs: no platform noise.
    EXPECT_FALSE(err.contains(QStringLiteral("qt.qpa"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("display"), Qt::CaseInsensitive)) << err.toStdString();
}

// A task run starts fast: the window libraries are not loaded at all.
TEST(ProgramBinary, ACommandLineRunLoadsNoWindowLibrary)
{
    // The glibc loader appends the process id to the LD_DEBUG_OUTPUT name, so every file in the
    // folder is read below.
    const QString trace = testenv::makeTempDir(QStringLiteral("ld")) + QStringLiteral("/libs");
    QProcessEnvironment env = headlessEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QV_BINARY), {QStringLiteral("x")});
    ASSERT_TRUE(p.waitForFinished(60000));
    QString loaded;
    for (const QFileInfo &f : QDir(QFileInfo(trace).path()).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        loaded += QString::fromLocal8Bit(file.readAll());
    }
    // If Qt Core is missing from the trace, the trace failed, and the absence of the window
    // libraries would prove nothing.
    ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Core"))) << "no loader trace: " << loaded.left(500).toStdString();
    for (const char *library : {"libQt6Widgets", "libQt6Gui", "libQt6Pdf", "quorvane_window"})
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library << " is loaded";
}

TEST(ProgramBinary, NoParameterStartsTheInteractiveProgram)
{
    // Offscreen: the main window is shown (Qt's accessibility log names it as
    // it appears) and the program keeps running until it is ended.
    QProcessEnvironment env = headlessEnvironment();
    // The offscreen platform lets the main window be shown without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on Qt's accessibility log, which writes each window's name and role to stderr.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.accessibility.cache.debug=true"));
    // The start-up update check asks a port where nobody listens, never the internet.
    WriteRegString(QStringLiteral("Software\\Kelvaron\\Quorvane"), QStringLiteral("WebSite"),
                   QStringLiteral("http://127.0.0.1:1/"));
    QProcess gui;
    gui.setProcessEnvironment(env);
    // Sets stderr as the read channel, so waitForReadyRead wakes on the accessibility log output.
    gui.setReadChannel(QProcess::StandardError);
    gui.start(QStringLiteral(QV_BINARY), QStringList());
    ASSERT_TRUE(gui.waitForStarted());
    QByteArray err;
    // The main window under its start caption.
    const QByteArray shown = "name=\"Varnell\" role=Window";
    // Reads until the window line appears, the program exits, or 60 seconds pass with no output.
    while (!err.contains(shown) && gui.state() == QProcess::Running && gui.waitForReadyRead(60000))
        err += gui.readAllStandardError();
    // Takes in anything still buffered after the loop ends.
    err += gui.readAllStandardError();
    EXPECT_TRUE(err.contains(shown) && err.contains("obj=TMainForm(") && err.contains("name = \"MainForm\")"))
        << err.constData();
    // Still running after the window appears, so the interactive program waits until it is ended.
    EXPECT_EQ(gui.state(), QProcess::Running) << err.constData();
    gui.kill();
    gui.waitForFinished();

    // Without any display the interactive path fails where it needs one.
    QProcess headless;
    // Without a platform plugin setting or a display, Qt cannot load a platform plugin, so the
    // program crashes or exits with an error naming the plugin.
    headless.setProcessEnvironment(headlessEnvironment());
    headless.start(QStringLiteral(QV_BINARY), QStringList());
    ASSERT_TRUE(headless.waitForFinished(60000));
    EXPECT_TRUE(headless.exitStatus() == QProcess::CrashExit || headless.exitCode() != 0);
    EXPECT_TRUE(QString::fromLocal8Bit(headless.readAllStandardError()).contains(QStringLiteral("platform plugin")));
}

TEST(ProgramBinary, InteractiveStartAsksTheVersionQuery)
{
    // The maker's site is a setting: here a listening socket of the test's own.
    QTcpServer site;
    // Port 0 lets the system pick a free port; the site setting below uses the port that was
    // chosen.
    ASSERT_TRUE(site.listen(QHostAddress::LocalHost, 0));
    const QString key = QStringLiteral("Software\\Kelvaron\\Quorvane");
    WriteRegString(key, QStringLiteral("WebSite"), QStringLiteral("http://127.0.0.1:%1/").arg(site.serverPort()));
    // Emptied before the start, so the check at the end shows that the program wrote the value
    // itself.
    WriteRegString(key, QStringLiteral("NotNotifyUpdate"), QString());
    QProcessEnvironment env = headlessEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess gui;
    gui.setProcessEnvironment(env);
    gui.start(QStringLiteral(QV_BINARY), QStringList());
    ASSERT_TRUE(gui.waitForStarted());
    ASSERT_TRUE(site.waitForNewConnection(30000));
    QTcpSocket *socket = site.nextPendingConnection();
    QByteArray request;
    // Reads until the blank line that ends the HTTP request header, or until 10 seconds pass with
    // no data.
    while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(10000))
        request += socket->readAll();
    // The program is ended once its request has been read; the checks below need only the request
    // and the stored setting.
    gui.kill();
    gui.waitForFinished();
    EXPECT_TRUE(request.startsWith("GET /versioncheck.php?product=Quorvane&version=")) << request.toStdString();
    // The first start records that the user has not turned the check off.
    EXPECT_EQ(ReadRegString(key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("False"));
}
