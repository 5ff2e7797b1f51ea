/*
 * Builds a table creator for the factory's current database type and runs the create-table command
 * with it, keeping raw pointers to both only while it runs.
 */
#include "db/UNewTableCreator.h"

#include "db/UCreateTableCommand.h"
#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/USqlExecutor.h"
#include "db/UTableCreator.h"
#include "platform/Exceptions.h"

#include <memory>

bool TNewTableCreator::Execute()
{
    if (!m_dbFactory)
        throw Exception(QStringLiteral("No database factory is set for the new table"));
    // Declared first so it is freed last: the dialog refers to it.
    std::unique_ptr<TTableCreator> creator;
    auto command = std::make_unique<TCreateTableCommand>();
    // Declared after command and creator, so its destructor runs first on any exit and nulls the
    // members before the objects they point to are freed.
    struct Reset {
        TNewTableCreator *self;
        ~Reset()
        {
            self->m_command = nullptr;
            self->m_tableCreator = nullptr;
        }
    } reset{this};
    m_command = command.get();
    command->SetDBDictionary(m_dbFactory->GetDBDictionary());
    m_sqlExecutor = m_dbFactory->GetSqlExecutor();
    creator.reset(TDBObjectFactory::CreateTableCreator(m_dbFactory->GetDBType()));
    m_tableCreator = creator.get();
    creator->SetSqlExecutor(m_sqlExecutor);
    command->SetTableCreator(creator.get());
    return command->Execute();
}
