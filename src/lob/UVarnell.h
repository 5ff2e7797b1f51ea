#pragma once
// The application object with the long-lived services every task form and the
// command line use: the database and LOB object factories, the session manager
// and the batch-file creator.
#include "shell/UApp.h"

#include <functional>
#include <memory>

class TDBObjectFactory;
class TLobObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TCmdLineProcessor;

// Read by the logon form's source/target role test; only the base
// CreateDBObjectFactory sets them.
extern TDBObjectFactory *SourceDBObjectFactory;
extern TDBObjectFactory *DestDBObjectFactory;

class TVarnell : public TApp {
public:
    // Refused with EAbort when an application object exists already.
    TVarnell();
    ~TVarnell() override;

    std::unique_ptr<TDBObjectFactory> DBObjectFactory;
    std::unique_ptr<TLobObjectFactory> LobObjectFactory;
    std::unique_ptr<TSessionManager> SessionManager;
    std::unique_ptr<TLogonBatchFileCreator> BatchFileCreator;

    // The application object as a TVarnell; raises "TVarnell not create." when there is none.
    static TVarnell *VarnellInstance();

    // Runs the mode; whoever made the application object frees it afterwards.
    int Run() override;
    void RunCommandLine() override;
    void RunGUI() override;
    QString GetSystemInfo() override;

    virtual TDBObjectFactory *CreateDBObjectFactory();
    virtual TLobObjectFactory *CreateLobObjectFactory();
    virtual TCmdLineProcessor *CreateCmdLineProcessor();
    // The interactive logon; true when a connection is open afterwards.
    virtual bool Logon();

    // The interactive run of the user interface: shows the main window and runs
    // the event loop until it closes; gives the loop's exit code. Installed by
    // the program's entry point (the core has no widgets).
    static void SetGUIRunner(std::function<int()> runner);

    // Makes an application object of class T and its owned services. A failure
    // while making them is reported (standard error in command-line mode, the
    // error report otherwise) and ends in EAbort with no object left.
    template <class T>
    static T *Construct()
    {
        std::unique_ptr<T> app(new T());
        app->CreateServices();
        return app.release();
    }

protected:
    // The factories, the batch-file creator and the session manager, in that
    // order (virtual calls, so they run after construction).
    void CreateServices();
};
