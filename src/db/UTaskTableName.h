#pragma once
// Which table a task's table name means. A name the database lists is that
// table exactly, even one that looks quoted (`[t]`, `"t"`) or begins or ends
// with a blank; any other name reads as it always did: blanks at its ends
// dropped, a name in the dialect's quotes taken as written (`[t]` is `t` in
// SQLite). Every statement of a run names the table so.
#include <QString>

class TDBDictionary;

namespace TaskTableName {

// The table quoted (and qualified) for a statement. The schema's list (the
// default schema's when none is given) is read only when the exact and the
// usual reading of the name differ.
QString Qualified(TDBDictionary &catalog, const QString &schema, const QString &table);

// How a task file keeps a listed table so that it reads back to it: the name
// itself, or, when the file would drop the blanks at its ends, the name in
// the dialect's quotes in a form no listed table takes.
QString ForTaskFile(TDBDictionary &catalog, const QString &schema, const QString &listed);

}
