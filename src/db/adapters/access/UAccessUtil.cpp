/*
 * Gives callers a bool around TAccessCreator; because CreateDatabase throws, true comes back only
 * if it returns.
 */
#include "db/adapters/access/UAccessUtil.h"

#include "db/adapters/access/UAccessCreator.h"

bool CreateAccessDatabase(const QString &fileName, const QString &userName, const QString &password)
{
    TAccessCreator creator(fileName, userName, password);
    creator.CreateDatabase();
    return true;
}
