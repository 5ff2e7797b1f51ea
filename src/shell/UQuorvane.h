#pragma once
// The program's application object: the multi-database proxies, its own
// command-line processor and the switchable logon dialog.
#include "shell/UVarnell.h"

#include <functional>

class TQuorvane : public TVarnell {
public:
    // The application object, made on first use.
    static TVarnell *Instance();

    TDBObjectFactory *CreateDBObjectFactory() override;
    TLobObjectFactory *CreateLobObjectFactory() override;
    TCmdLineProcessor *CreateCmdLineProcessor() override;
    bool Logon() override;

    // The switchable logon dialog, installed by the user interface: shown for
    // the application object, true when a connection is open afterwards.
    static void SetLogonDialog(std::function<bool(TVarnell &)> dialog);
};
