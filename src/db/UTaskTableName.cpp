/*
 * Works out how a task names its table. Qualified uses the dialect's usual reading of a name,
 * unless that reading differs from the exact one and the schema lists the name as written.
 * ForTaskFile keeps a listed name that has blanks at its ends in a quoted form that reads back to
 * it. Both get the schema's tables and views through Listed.
 */
#include "db/UTaskTableName.h"

#include "db/UDBDictionary.h"
#include "db/UDBHelper.h"

#include <QStringList>

namespace TaskTableName {

namespace {

QStringList Listed(TDBDictionary &catalog, const QString &schema)
{
    // With no schema given, the default schema's tables and views are listed.
    const QString s = schema.isEmpty() ? catalog.GetDefaultSchema() : schema;
    return catalog.GetTables(s) + catalog.GetViews(s);
}

// Whether the usual reading of typed is the table name exactly.
bool ReadsAs(const TDBHelper &helper, const QString &schema, const QString &typed, const QString &name)
{
    // The schema is trimmed only on the exact side, so a typed form matches when its usual
    // reading, blanks dropped, gives the listed name.
    return helper.GetQualifiedName(schema, typed) == helper.GetExactQualifiedName(schema.trimmed(), name);
}

}

QString Qualified(TDBDictionary &catalog, const QString &schema, const QString &table)
{
    const TDBHelper &helper = *catalog.DBHelper();
    const QString usual = helper.GetQualifiedName(schema, table);
    const QString exact = helper.GetExactQualifiedName(schema, table);
    // Comparing the two readings first means the catalog is only read when its answer could change
    // the result.
    if (usual == exact || !Listed(catalog, schema).contains(table))
        return usual;
    return exact;
}

QString ForTaskFile(TDBDictionary &catalog, const QString &schema, const QString &listed)
{
    // A name with no blanks at its ends survives the task file as written.
    if (listed == listed.trimmed())
        return listed;
    const TDBHelper &helper = *catalog.DBHelper();
    const QStringList names = Listed(catalog, schema);
    const QString forms[] = {helper.QuoteExactName(listed), TDBHelper::WrapAlways(listed, u'"', u'"'),
                             TDBHelper::WrapAlways(listed, u'`', u'`'), TDBHelper::WrapAlways(listed, u'[', u']')};
    // The forms are tried in order: the dialect's exact quoting, then double quotes, backticks and
    // brackets. The first form that reads back to the name and is not itself a listed table wins.
    // If none does, the exact quoting is used.
    for (const QString &form : forms) {
        if (ReadsAs(helper, schema, form, listed) && !names.contains(form))
            return form;
    }
    return forms[0];
}

}
