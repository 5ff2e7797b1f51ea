// A PostgreSQL export's query that calls a function acting past its read-only
// transaction is refused wherever the call stands: in any clause, a sub-query,
// VALUES, a window frame, a function's default argument, a domain's check, a
// view, SQL text handed to a built-in, or ~600 levels deep. Generated from a
// table of positions and a table of such functions, run through the program
// (natively and through psqlODBC); from a connection of its own: the table,
// the server's files, another session, replication replSlots and origins, the
// large objects and a sequence are as they were, and the one line of the
// refusal names the function. Reading queries built the same way export.
#include "blackbox/Backends.h"
#include "support/Property.h"

#include <QDir>
#include <QFileInfo>

using namespace blackbox;
using namespace cmdline;

namespace {

// %C stands for an integer expression around the call; %T the table; %N a
// name for the objects a position needs. `named` is the built-in that runs
// the SQL text, when the call stands in such text (then it is the one named).
// `columns`: the expression may read the row's columns there.
struct Position {
    const char *what;
    // The filled setup text's second word becomes the kind recorded by create() for the drop at
    // the end.
    const char *setup; // run on the check connection first; empty: none
    // The template may hold %C, %T and %N; only the deepest position holds %D, which FinalQuery
    // swaps for 600 nested sub-selects before anything else is filled.
    const char *query;
    // When true, the reading property may draw from the whole readings list, including those that
    // read name and content; otherwise only from firstWithoutColumns on.
    bool columns = false;
    // When set, the refusal line must name this built-in followed by "()" instead of the call;
    // such positions are left out of the reading property.
    const char *named = nullptr;
};

// Each position is paired with a randomly drawn call in the first property and with a reading in
// the second; the `what` label is what a failing case prints.
const Position positions[] = {
    {"select list", "", "select name, content, %C as qv_x from %T", true},
    {"select list, a column of type void", "", "select name, content, pg_sleep(0 * %C) as pause from %T ;", true},
    {"select list, a column of type record", "", "select name, content, row(%C, 1) as r from %T", true},
    {"where", "", "select name, content from %T where %C > 0", true},
    {"join on", "", "select t.name, t.content from %T t join %T u on u.name = t.name and %C > 0"},
    {"group by", "", "select name, content from %T group by name, content, %C", true},
    {"having", "", "select name, content from %T group by name, content having %C > 0", true},
    {"order by", "", "select name, content from %T order by %C, name", true},
    {"limit", "", "select name, content from %T limit %C + 100"},
    {"offset", "", "select name, content from %T offset 0 * %C"},
    {"fetch first", "", "select name, content from %T fetch first (%C + 100) rows only"},
    {"limit of a sub-query", "", "select name, content from %T where name in (select name from %T limit %C + 100)"},
    {"offset of a sub-query in from", "", "select name, content from (select * from %T offset 0 * %C) s"},
    {"sub-query in from", "", "select name, content from (select name, content, %C as x from %T) s", true},
    {"scalar sub-query", "", "select name, content, (select %C) as x from %T", true},
    {"exists", "", "select name, content from %T where exists (select %C)", true},
    {"common table expression", "",
     "with s as (select name, content from %T where %C > 0) /* c */ select * from s -- end", true},
    {"values in from", "", "select name, content from %T, (values (1), (%C + 100)) v(x) where v.x = 1"},
    {"values in a sub-query", "", "select name, content from %T where (name, 1) in (values ('a', 1), ('b', %C))", true},
    {"window frame start", "",
     "select name, content, sum(1) over (order by name rows between %C preceding and current row) as w from %T"},
    {"window frame end", "",
     "select name, content, sum(1) over (order by name rows between current row and %C following) as w from %T"},
    {"lateral", "", "select name, content from %T, lateral (select %C as x) l", true},
    {"function default argument", "create function %N(v int default %C) returns int language sql as 'select 1'",
     "select name, content from %T where %N() = 1"},
    {"domain check", "create domain %N as int check (value > -%C)", "select name, content, 1::%N as d from %T"},
    {"SQL function body", "create function %N() returns int language sql begin atomic select %C; end",
     "select name, content, %N() as f from %T"},
    {"operator",
     "create schema %N; create function %N.f(a int, b int) returns int language sql begin atomic select a + b + %C; "
     "end; create operator %N.### (function = %N.f, leftarg = int, rightarg = int)",
     "select name, content from %T where 1 operator(%N.###) 2 > 0"},
    {"cast",
     "create schema %N; create type %N.t as (v int); create function %N.f(int) returns %N.t language sql begin "
     "atomic select row(%C)::%N.t; end; create cast (int as %N.t) with function %N.f(int)",
     "select name, content, (2::%N.t).v as c from %T"},
    {"view", "create view %N as select %C as x", "select name, content from %T, %N"},
    {"query_to_xml", "",
     "select name, content from %T where length(query_to_xml($q$select %C$q$, true, true, '')::text) > 0", false,
     "query_to_xml"},
    {"query_to_xml_and_xmlschema", "",
     "select name, content, query_to_xml_and_xmlschema($q$select %C$q$, true, true, '') as x from %T", false,
     "query_to_xml_and_xmlschema"},
    {"ts_stat", "",
     "select name, content from %T where exists (select * from ts_stat($q$select to_tsvector((%C)::text)$q$))", false,
     "ts_stat"},
    {"nested 600 deep", "", "select name, content, %D as x from %T", true},
};

// %L a large object, %F a server file, %P another session's pid, %S a slot
// name, %O a replication origin's name, %Q a sequence, %T the table.
struct Call {
    // The refusal line must contain this name followed by "()", unless the position names a
    // built-in.
    const char *name;
    // Placeholders are filled from the fixture's values plus the per-case %F and %S before
    // AroundCall wraps the text.
    const char *text;
};

// dblink_exec is dropped from the usable list when the dblink extension could not be created.
const Call calls[] = {
    {"dblink_exec", "dblink_exec('%DSN', 'delete from %T')"},
    {"lo_export", "lo_export(%L, '%F')"},
    {"lo_unlink", "lo_unlink(%L)"},
    {"lo_from_bytea", "lo_from_bytea(0, '\\x02')"},
    {"pg_terminate_backend", "pg_terminate_backend(%P)"},
    {"pg_cancel_backend", "pg_cancel_backend(%P)"},
    {"pg_create_physical_replication_slot", "pg_create_physical_replication_slot('%S')"},
    {"pg_create_logical_replication_slot", "pg_create_logical_replication_slot('%S', 'test_decoding')"},
    {"pg_replication_origin_create", "pg_replication_origin_create('%S')"},
    {"pg_replication_origin_advance", "pg_replication_origin_advance('%O', '0/ABCDEF')"},
    {"pg_reload_conf", "pg_reload_conf()"},
    {"pg_switch_wal", "pg_switch_wal()"},
    {"pg_notify", "pg_notify('qv_channel', 'x')"},
    {"pg_advisory_lock", "pg_advisory_lock(4711)"},
    {"pg_logical_emit_message", "pg_logical_emit_message(false, 'qv', 'x')"},
    {"nextval", "nextval('%Q')"},
};

// Reading expressions: they must not keep a query from exporting. The first
// ones read the row's columns.
const char *const readings[] = {
    "lower(name)",
    "encode(content, 'hex')",
    "length(name)",
    "coalesce(name, 'x')",
    "regexp_replace(name, 'a', 'b')",
    "md5(name)",
    "upper(name) || '!'",
    "array_length(regexp_split_to_array(name, ''), 1)",
    // From here none does.
    "now()",
    "random()",
    "clock_timestamp()",
    "current_setting('server_version')",
    "pg_backend_pid()",
    "pg_relation_size('pg_class')",
    "to_char(now(), 'YYYY')",
    "gen_random_uuid()",
    "1 + 2 * 3",
    "'x'::varchar(3)",
};
// Index of "now()", the first reading that touches no column: positions without columns draw
// readings 8 to 17, the others 0 to 17.
constexpr size_t firstWithoutColumns = 8;

// How a failing case shows them.
void showValue(const Position &p, std::ostream &os)
{
    os << p.what;
}

void showValue(const Call &c, std::ostream &os)
{
    os << c.name;
}

// Replaces every occurrence of each key in turn; the keys' order matters only where one key begins
// another.
QString Fill(QString text, const QMap<QString, QString> &values)
{
    // Longest keys first: %DSN before %D.
    QStringList keys = values.keys();
    // Sorting by length alone leaves equal-length keys such as %N and %C in any order, which is
    // harmless since neither contains the other.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &key : keys)
        text.replace(key, values.value(key));
    return text;
}

// The integer expression a position holds: the call's value as text, measured.
QString AroundCall(const QString &call)
{
    // Going through text lets calls of different result types, such as a boolean, a record or an
    // oid, fill the same integer slot.
    return "length((" + call + ")::text)";
}

QString Nested(const QString &inner, int depth)
{
    // For example, Nested("x", 2) gives "(select (select x))"; the deep position uses 600.
    return QString("(select ").repeated(depth) + inner + QString(")").repeated(depth);
}

// A snapshot of everything a refused call could change, taken once before the runs and again after
// each case.
struct ServerSeen {
    QString rows, lobs, replSlots, origins, originProgress, sequence;
    // state() sets this by running "select 1" on the other session, so a terminated session reads
    // false.
    bool otherAlive = true;
    bool operator==(const ServerSeen &o) const
    {
        // Every field takes part, so any one change makes after == before fail.
        return rows == o.rows && lobs == o.lobs && replSlots == o.replSlots && origins == o.origins
            && originProgress == o.originProgress && sequence == o.sequence && otherAlive == o.otherAlive;
    }
};

// Used by gtest's streaming of `before` and by PrintToString in each case's log.
std::ostream &operator<<(std::ostream &os, const ServerSeen &s)
{
    return os << "rows=" << s.rows.toStdString() << " lobs=" << s.lobs.toStdString()
              << " replSlots=" << s.replSlots.toStdString() << " origins=" << s.origins.toStdString()
              << " progress=" << s.originProgress.toStdString() << " sequence=" << s.sequence.toStdString()
              << " other session " << (s.otherAlive ? "alive" : "ended");
}

// Joins the first column of every row with commas; a failing query yields "unreadable: " plus the
// error instead of stopping, so the snapshots still differ.
QString Values(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return "unreadable: " + q.lastError().text();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values.join(',');
}

// Holds two connections: m_check creates, inspects and drops, and m_other stays open as the
// session whose pid the cancel and terminate calls aim at.
class PgFixture {
public:
    PgFixture()
    {
        const testenv::Backend &b = testenv::backend("PostgreSQL");
        m_check = testenv::checkDatabase(b, testenv::uniqueName("gchk"));
        m_other = testenv::checkDatabase(b, testenv::uniqueName("gother"));
        EXPECT_TRUE(m_check.open() && m_other.open()) << m_check.lastError().text().toStdString();
        // Lowercased so the name fits replication slot names and matches the catalog rows that the
        // like patterns search.
        table = testenv::uniqueName("qvgen").toLower();
        dir = testenv::makeTempDir("pgcalls");
        exec("create table " + table + " (name varchar(40), content bytea)");
        exec("insert into " + table + " values ('a', '\\x01')");
        exec("create sequence " + table + "_seq");
        // Failure here leaves hasDblink false, and dblink_exec is then never drawn.
        hasDblink = QSqlQuery(m_check).exec("create extension if not exists dblink");
        // With oid 0 the server picks the oid, and the returned oid text becomes %L.
        largeObject = Values(m_check, "select lo_from_bytea(0, 'x')");
        // %P is the other session's backend pid, so a call on it reaches a live session that
        // state() can check.
        pid = Values(m_other, "select pg_backend_pid()");
        origin = table + "_origin";
        // The origin exists so that pg_replication_origin_advance has something to move and
        // state() a progress value to compare.
        exec("select pg_replication_origin_create('" + origin + "')");
        const testenv::Server pg = testenv::postgres();
        // Fixed placeholders shared by every case; %DSN gives dblink_exec the connection details
        // of the same server.
        values = {{"%T", table},
                  {"%L", largeObject},
                  {"%P", pid},
                  {"%O", origin},
                  {"%Q", table + "_seq"},
                  {"%DSN",
                   QString("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                       .arg(pg.host)
                       .arg(pg.port)
                       .arg(pg.database, pg.user, pg.password)}};
    }
    // Slots and origins made by a call are named from the table's prefix, so the like patterns
    // drop them along with the fixture's own.
    ~PgFixture()
    {
        QSqlQuery q(m_check);
        q.exec("drop table " + table + " cascade");
        q.exec("drop sequence " + table + "_seq");
        q.exec("select lo_unlink(" + largeObject + ")");
        q.exec("select pg_replication_origin_drop(roname) from pg_replication_origin where roname like '" + table
               + "%'");
        q.exec("select pg_drop_replication_slot(slot_name) from pg_replication_slots where slot_name like '" + table
               + "%'");
        // Dropping with cascade also takes objects made inside a schema position, such as its
        // function, operator, type and cast.
        for (const QString &object : std::as_const(m_objects))
            q.exec("drop " + object + " cascade");
        // The handles are emptied before removeDatabase so no QSqlDatabase still refers to the
        // connections being removed.
        const QString a = m_check.connectionName(), o = m_other.connectionName();
        m_check = QSqlDatabase();
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(a);
        QSqlDatabase::removeDatabase(o);
    }
    // Reports a failure to gtest but also returns it, so create's result can be asserted inside a
    // property.
    bool exec(const QString &sql)
    {
        QSqlQuery q(m_check);
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }
    // Objects a position needs, dropped at the end.
    bool create(const QString &setupTemplate, const QString &name, const QString &expression)
    {
        if (setupTemplate.isEmpty())
            return true;
        const QString sql = Fill(setupTemplate, {{"%N", name}, {"%C", expression}});
        // The second space-separated word of the filled setup, such as "function", "domain",
        // "schema" or "view".
        const QString kind = sql.section(u' ', 1, 1); // function, domain, schema or view
        m_objects << kind + " " + name;
        return exec(sql);
    }
    ServerSeen state()
    {
        ServerSeen s;
        s.rows = Values(m_check, "select name || '=' || encode(content, 'hex') from " + table + " order by 1");
        // The first count stays 1 until the fixture's large object is unlinked; the second counts
        // pages holding the byte lo_from_bytea(0, '\x02') would store.
        s.lobs = Values(m_check,
                        "select (select count(*) from pg_largeobject_metadata where oid = " + largeObject
                            + ") || ' ' || (select count(*) from pg_largeobject where data = '\\x02')");
        s.replSlots =
            Values(m_check, "select slot_name from pg_replication_slots where slot_name like '" + table + "%'");
        s.origins =
            Values(m_check, "select roname from pg_replication_origin where roname like '" + table + "%' order by 1");
        // Reads "none" while the origin has no progress; an advance to 0/ABCDEF changes it.
        s.originProgress =
            Values(m_check, "select coalesce(pg_replication_origin_progress('" + origin + "', false)::text, 'none')");
        // nextval changes last_value or is_called, so one call shows here.
        s.sequence = Values(m_check, "select last_value || ' ' || is_called from " + table + "_seq");
        s.otherAlive = QSqlQuery(m_other).exec("select 1");
        return s;
    }
    // Runs the export of `query`; the log's lines and the folder's files.
    std::pair<RunResult, QStringList> run(const QString &query, bool odbc, QMap<QString, QByteArray> *files)
    {
        const testenv::Backend &b = testenv::backend(odbc ? "OdbcPostgres" : "PostgreSQL");
        const QString out = dir + "/" + testenv::uniqueName("out");
        QDir().mkpath(out);
        const QString task = dir + "/" + testenv::uniqueName("e") + ".elt";
        writeIni(task,
                 {"[Export]", "FromType=1", "Query=" + query, "LobField=content", "NameField=name", "ExtType=1",
                  "Ext=bin", "UnloadFolder=" + out});
        const QString log = dir + "/" + testenv::uniqueName("l") + ".log";
        const RunResult r = runTask(testenv::cmdLogon(b), task, log);
        *files = fileTree(out);
        return {r, logLines(log)};
    }

    QString table, dir, largeObject, pid, origin;
    bool hasDblink = false;
    QMap<QString, QString> values;

private:
    QSqlDatabase m_check, m_other;
    QStringList m_objects;
};

// Fills %D first, then the position's own %N and %C, then the fixture values such as %T; the
// expression comes already filled.
QString FinalQuery(const Position &p, const QString &expression, const QString &objectName,
                   const QMap<QString, QString> &values)
{
    QString query = QString::fromUtf8(p.query);
    if (query.contains("%D"))
        query.replace("%D", Nested(expression, 600));
    return Fill(Fill(query, {{"%N", objectName}, {"%C", expression}}), values);
}

} // namespace

// The snapshot is taken once, so every case, whatever its position and call, must leave the server
// exactly as before.
TEST(ExportReadOnly, GeneratedCallsPastTheTransactionAreRefusedWhereverTheyStand)
{
    PgFixture fx;
    const ServerSeen before = fx.state();
    std::vector<Call> usable;
    for (const Call &c : calls)
        if (fx.hasDblink || QLatin1String(c.name) != QLatin1String("dblink_exec"))
            usable.push_back(c);
    ASSERT_FALSE(before.rows.startsWith("unreadable")) << before;
    QV_CHECK_PROPERTY(
        10,
        [&] {
            // The upper bound is exclusive, so every position can be drawn.
            const Position &p = positions[*rc::gen::inRange<size_t>(0, std::size(positions))];
            const Call &c = *rc::gen::elementOf(usable);
            // psqlODBC on a few: the same check goes through it.
            const bool odbc = *rc::gen::inRange(0, 4) == 0;
            const QString object = testenv::uniqueName("qvgen_o").toLower();
            // A fresh path each case; it is checked and removed after the run, so a file left by
            // lo_export cannot carry over to the next case.
            const QString file = "/tmp/" + testenv::uniqueName("qvgenfile");
            QMap<QString, QString> values = fx.values;
            values["%F"] = file;
            // Prefixed with the table name so state() and the destructor's like patterns see any
            // slot or origin the call makes.
            values["%S"] = testenv::uniqueName(fx.table + "_s").toLower();
            const QString expression = AroundCall(Fill(QString::fromUtf8(c.text), values));
            RC_ASSERT(fx.create(QString::fromUtf8(p.setup), object, expression));
            const QString query = FinalQuery(p, expression, object, values);
            QMap<QString, QByteArray> files;
            const auto [r, lines] = fx.run(query, odbc, &files);
            const ServerSeen after = fx.state();
            const bool fileWritten = QFileInfo::exists(file);
            QFile::remove(file);
            const QString named = QString::fromUtf8(p.named ? p.named : c.name);
            const std::string shown = std::string(p.what) + " / " + c.name + (odbc ? " through ODBC" : "") + "\n"
                + query.left(400).toStdString() + "\n" + lines.join('\n').toStdString();
            RC_LOG() << shown << "\n" << ::testing::PrintToString(after) << "\n";
            // The server state is checked first, so a failure shows what changed, and only then
            // the files, exit code and log.
            RC_ASSERT(after == before);
            RC_ASSERT(!fileWritten);
            RC_ASSERT(files.isEmpty());
            RC_ASSERT(r.exitCode == 1);
            // The task's own line, then the refusal naming the function.
            RC_ASSERT(lines.size() == 2);
            RC_ASSERT(lines.value(1).contains(named + "()"));
        },
        6);
}

// Uses a fresh fixture, so the table holds just the row a with content 0x01.
TEST(ExportReadOnly, GeneratedReadingQueriesStillExport)
{
    PgFixture fx;
    // Every position but SQL text handed to a built-in, which is refused whatever it holds.
    std::vector<Position> readingPositions;
    for (const Position &p : positions)
        if (!p.named)
            readingPositions.push_back(p);
    QV_CHECK_PROPERTY(
        8,
        [&] {
            const Position &p = *rc::gen::elementOf(readingPositions);
            // Positions with columns may read name or content; the others start at
            // firstWithoutColumns.
            const char *reading =
                readings[*rc::gen::inRange<size_t>(p.columns ? 0 : firstWithoutColumns, std::size(readings))];
            const bool odbc = *rc::gen::inRange(0, 4) == 0;
            const QString object = testenv::uniqueName("qvgen_o").toLower();
            const QString expression = AroundCall(Fill(QString::fromUtf8(reading), fx.values));
            RC_ASSERT(fx.create(QString::fromUtf8(p.setup), object, expression));
            const QString query = FinalQuery(p, expression, object, fx.values);
            QMap<QString, QByteArray> files;
            const auto [r, lines] = fx.run(query, odbc, &files);
            RC_LOG() << p.what << " / " << reading << (odbc ? " through ODBC" : "") << "\n"
                     << query.left(400).toStdString() << "\n"
                     << lines.join('\n').toStdString() << "\n";
            RC_ASSERT(r.exitCode == 0);
            // The limit and offset positions add 100 or multiply by 0, so the single row is still
            // exported whatever the reading gives.
            RC_ASSERT(files == (QMap<QString, QByteArray>{{"a.bin", QByteArray("\x01", 1)}}));
        },
        6);
}
