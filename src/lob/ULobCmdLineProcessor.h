#pragma once
// Logs on (from the parameters or the task file's [SourceDB] section), then
// runs the task file (task=) or else the SQL script (sql=).
#include "lob/UCmdLineProcessor.h"

class TDBObjectFactory;
class TLobObjectFactory;
class TUniConnection;

class TLobCmdLineProcessor : public TCmdLineProcessor {
public:
    bool Process() override;

    // The application's database object factory; not owned.
    TDBObjectFactory *DBFactory = nullptr;
    void SetDBFactory(TDBObjectFactory *factory) { DBFactory = factory; }
    // The application's LOB object factory; not owned.
    TLobObjectFactory *LobFactory = nullptr;
    void SetLobFactory(TLobObjectFactory *factory) { LobFactory = factory; }

    bool Logon();
    // A parameter name (lower-cased) contains "database" or "server".
    bool HasDBParams() const;
    bool TaskFileHasSection(const QString &section) const;
    void RunTask();
    void RunSql();

    QString TaskFile;
    QString SqlFile;

private:
    // Follows a logged failure (logged: its text) with the SSH tunnel's own
    // failure, when it had one: the database client only saw its connection end.
    void LogTunnelFailure(const QString &logged);
    // The log file is one of the database's files: said on standard error.
    bool LogFileIsTheDatabases();
    // Rolls back a transaction the script began and left open, and raises.
    static void RollBackUnfinishedTransaction(TUniConnection *connection);
};
