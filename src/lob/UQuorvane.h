#pragma once
// The program's application object: the multi-database proxies, its own
// command-line processor and the switchable logon dialog.
#include "lob/UVarnell.h"

#include <functional>

class TDBTypeChangeNotifier;

class TQuorvane : public TVarnell {
public:
    // The application object, made on first use.
    static TVarnell *Instance();

    TDBObjectFactory *CreateDBObjectFactory() override;
    TLobObjectFactory *CreateLobObjectFactory() override;
    TCmdLineProcessor *CreateCmdLineProcessor() override;
    bool Logon() override;

    // The switchable logon dialog, installed by the user interface: shown
    // modally on the database object factory, telling the notifier each type
    // the user picks; true when the factory's connection is open afterwards.
    using TLogonDialog = std::function<bool(TDBObjectFactory *factory, TDBTypeChangeNotifier *notifier)>;
    static void SetLogonDialog(TLogonDialog dialog);
};
