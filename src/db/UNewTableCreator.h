#pragma once
// The object tree's "Create Table": the current type's table creator and the
// create-table dialog for one new table.
#include "platform/TObject.h"

class TCreateTableCommand;
class TMultipleProxyDBObjectFactory;
class TSqlExecutor;
class TTableCreator;

class TNewTableCreator : public TObject {
public:
    void SetDBFactory(TMultipleProxyDBObjectFactory *factory) { m_dbFactory = factory; }
    TMultipleProxyDBObjectFactory *DBFactory() const { return m_dbFactory; }
    // True when the table was created.
    bool Execute();

private:
    TMultipleProxyDBObjectFactory *m_dbFactory = nullptr;
    TCreateTableCommand *m_command = nullptr;
    TSqlExecutor *m_sqlExecutor = nullptr;
    TTableCreator *m_tableCreator = nullptr;
};
