/*
 * Sets up and runs the application object. Only one instance may exist, and the services are
 * created in an order where each one gets the raw pointer of one made before it. The command line
 * is run through a processor, and the interactive program through a function registered with
 * SetGUIRunner. The two global role pointers name the database factory for the source and
 * destination sides; the destructor clears them before freeing that factory.
 */
#include "lob/UVarnell.h"
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "lob/UCmdLineProcessor.h"
#include "lob/ULobCmdLineProcessor.h"
#include "lob/ULobObjectFactory.h"
#include "lob/ULogonBatchFileCreator.h"
#include "lob/USessionManager.h"
#include "lob/UVarnellSessionObjectFactory.h"
#include "platform/dac/UniConnection.h"
#include "shell/UExceptionReport.h"

// CreateDBObjectFactory sets both to the same factory.
TDBObjectFactory *SourceDBObjectFactory = nullptr;
TDBObjectFactory *DestDBObjectFactory = nullptr;

namespace {
std::function<int()> &guiRunner()
{
    static std::function<int()> runner;
    return runner;
}
}

void TVarnell::SetGUIRunner(std::function<int()> runner)
{
    guiRunner() = std::move(runner);
}

TVarnell::TVarnell()
{
    // A second construction raises EAbort, so only one instance is registered at a time.
    if (AppInstance)
        throw EAbort();
    AppInstance = this;
}

TVarnell::~TVarnell()
{
    // The role globals must not outlive the factory they name.
    if (SourceDBObjectFactory == DBObjectFactory.get())
        SourceDBObjectFactory = nullptr;
    if (DestDBObjectFactory == DBObjectFactory.get())
        DestDBObjectFactory = nullptr;
    DBObjectFactory.reset();
    LobObjectFactory.reset();
    BatchFileCreator.reset();
    SessionManager.reset();
    // Cleared only when this object is the one registered.
    if (AppInstance == this)
        AppInstance = nullptr;
}

void TVarnell::CreateServices()
{
    try {
        DBObjectFactory.reset(CreateDBObjectFactory());
        LobObjectFactory.reset(CreateLobObjectFactory());
        BatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
        BatchFileCreator->ParamName = QStringLiteral("task");
        // The creator keeps this pointer, so the database factory has to exist first; the session
        // manager likewise gets the creator only after it is made.
        BatchFileCreator->DBFactory = DBObjectFactory.get();
        // Until the batch-file dialog renews them, both sides are the current logon.
        BatchFileCreator->RenewLogonOptions();
        SessionManager = std::make_unique<TSessionManager>();
        SessionManager->BatchFileCreator = BatchFileCreator.get();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // No dialog may appear in command-line mode: there the failure goes to
        // standard error, which the entry point follows with a failing exit code.
        if (IsCommandLineMode())
            WriteErrorToStderr(e.message());
        else
            ShowExceptionReport(e.message());
        // The failure has been reported, so it leaves as EAbort.
        throw EAbort();
    }
}

TVarnell *TVarnell::VarnellInstance()
{
    if (!AppInstance)
        throw Exception(QStringLiteral("TVarnell not create."));
    if (auto *varnell = dynamic_cast<TVarnell *>(AppInstance))
        return varnell;
    throw Exception(QStringLiteral("Cast Error: TApp to TVarnell, Real type: %1").arg(AppInstance->ClassName()));
}

int TVarnell::Run()
{
    // The owner (the entry point) frees the object afterwards: an object
    // deleting itself would leave every caller holding a freed pointer.
    return TApp::Run();
}

void TVarnell::RunCommandLine()
{
    std::unique_ptr<TCmdLineProcessor> processor(CreateCmdLineProcessor());
    // The factories are handed over only when the processor is a TLobCmdLineProcessor.
    if (auto *lob = dynamic_cast<TLobCmdLineProcessor *>(processor.get())) {
        lob->SetDBFactory(DBObjectFactory.get());
        lob->SetLobFactory(LobObjectFactory.get());
    }
    auto sessionFactory = std::make_unique<TVarnellSessionObjectFactory>(DBObjectFactory.get(), LobObjectFactory.get());
    processor->SetSessionFactory(sessionFactory.get());
    const bool ok = processor->Execute();
    // A run that failed must not look like success to whoever started it.
    ExitCode = processor->ExitCode();
    // For example, Execute returning false with exit code 0 gives exit code 1.
    if (!ok && ExitCode == 0)
        ExitCode = 1;
    sessionFactory.reset();
    processor.reset();
}

void TVarnell::RunGUI()
{
    // With no function registered, the interactive run raises.
    if (!guiRunner())
        throw Exception(QStringLiteral("The interactive program is not available in this build."));
    ExitCode = guiRunner()();
}

QString TVarnell::GetSystemInfo()
{
    QString info = TApp::GetSystemInfo();
    // The server version is added only when there is a factory with an open connection.
    if (DBObjectFactory) {
        TUniConnection *connection = DBObjectFactory->GetConnection();
        if (connection && connection->Connected())
            info += QStringLiteral("\r\nDB Version: ") + connection->ServerVersion();
    }
    return info;
}

TDBObjectFactory *TVarnell::CreateDBObjectFactory()
{
    // CreateServices takes ownership of the factory, and both role globals name it.
    auto *factory = new TDBObjectFactory(QStringLiteral("DB"));
    SourceDBObjectFactory = factory;
    DestDBObjectFactory = factory;
    return factory;
}

TLobObjectFactory *TVarnell::CreateLobObjectFactory()
{
    throw EAbstractError();
}

TCmdLineProcessor *TVarnell::CreateCmdLineProcessor()
{
    return new TLobCmdLineProcessor();
}

bool TVarnell::Logon()
{
    TDBLogon *logon = DBObjectFactory ? DBObjectFactory->GetDBLogon() : nullptr;
    if (!logon)
        return false;
    // With no factory or logon, the result is false; otherwise the connection is closed first, so
    // the dialog starts from a closed connection.
    if (TUniConnection *connection = logon->GetConnection())
        connection->Close();
    return logon->LogonByDialog();
}
