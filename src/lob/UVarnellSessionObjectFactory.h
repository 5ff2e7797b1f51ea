#pragma once
// Import tasks end in ".ilt", export tasks in ".elt": the extension is the
// text from the last "." and is compared exactly, so "A.ILT" is no task file.
#include "lob/USessionObjectFactory.h"

#include <memory>

class TDBObjectFactory;
class TLobObjectFactory;
class TLobImportSessionExecutor;
class TLobExportSessionExecutor;

class TVarnellSessionObjectFactory : public TSessionObjectFactory {
public:
    // Executors run on the connection the database object factory is logged
    // on to, through the LOB object factory's converters; neither is owned,
    // and either may be null where no executor is made.
    TVarnellSessionObjectFactory(TDBObjectFactory *dbFactory, TLobObjectFactory *lobFactory);

    bool IsValidTaskFile(const QString &fileName) override;
    // The task read from the file; nullptr for a file of no task kind.
    TTaskSession *CreateSession(const QString &fileName) override;
    // nullptr for a file of no task kind.
    TSessionExecutor *CreateExecutor(const QString &fileName) override;
    // A log outputer on the log file; the task file does not matter.
    TOutputer *CreateOutputer(const QString &taskFileName, const QString &logFileName) override;

    // The executor of each kind on the current logon; raise "No database
    // connection" without one.
    std::unique_ptr<TLobImportSessionExecutor> CreateImportExecutor() const;
    std::unique_ptr<TLobExportSessionExecutor> CreateExportExecutor() const;

    // ".ilt" of "a.b.ilt", "" for a name without ".".
    static QString TaskFileExt(const QString &fileName);

private:
    TDBObjectFactory *m_dbFactory;
    TLobObjectFactory *m_lobFactory;
};
