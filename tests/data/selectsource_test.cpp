/*
 * Checks ParseSelectSource, which decides from SQL text and per-dialect TSqlRules whether a SELECT
 * reads exactly one table, and if so names its schema and table. A parameterised table of
 * statements covers accepted and refused shapes under each quoting and comment style. Further
 * tests check the select items it reports and withExtraColumns, which splices columns into the
 * text. A generated property puts random quoted table names behind string literals and comments,
 * and requires the named table to come back unchanged.
 */
#include "data/USelectSource.h"

#include <gtest/gtest.h>

#include "support/Property.h"

namespace {

// ansiQuotes and backslashEscapes have defaults, so most cases leave them out. Only MySQL cases
// set them, and each such case appears twice with the same text but different flags.
struct SourceCase {
    const char *sql;
    TSqlDialect dialect;
    bool simple;
    const char *schema;
    const char *table;
    // MySQL sql_mode.
    bool ansiQuotes = false;
    bool backslashEscapes = true;
};

// gtest calls this to show a parameter, so a failing case is shown by its SQL text rather than as
// raw bytes.
void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.sql;
}

class SelectSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SelectSourceTest, FindsTheOneTableOrRefuses)
{
    const SourceCase &c = GetParam();
    // The two MySQL flags are always overwritten from the case, so a case's defaults (no ANSI
    // quotes, backslash escapes on) replace whatever Of() chose for that dialect.
    TSqlRules rules = TSqlRules::Of(c.dialect);
    rules.ansiQuotes = c.ansiQuotes;
    rules.backslashEscapes = c.backslashEscapes;
    const TSelectSource s = ParseSelectSource(QString::fromUtf8(c.sql), rules);
    EXPECT_EQ(s.simple, c.simple) << c.sql;
    // Schema and table are compared only for accepted statements. Refused cases carry empty
    // strings that are never checked.
    if (c.simple) {
        EXPECT_EQ(s.schema, QString::fromUtf8(c.schema)) << c.sql;
        EXPECT_EQ(s.table, QString::fromUtf8(c.table)) << c.sql;
    }
}

const SourceCase kCases[] = {
    {"select * from t", TSqlDialect::Generic, true, "", "t"},
    {"  SELECT a, b FROM public.t WHERE a > 1 ORDER BY b;", TSqlDialect::PostgreSQL, true, "public", "t"},
    {"select \"my col\" from \"it's \"\"odd\"\" t\" x where x.\"my col\" = 'from'", TSqlDialect::PostgreSQL, true, "",
     "it's \"odd\" t"},
    {"select `a` from `db`.`my t` limit 10", TSqlDialect::MySQL, true, "db", "my t"},
    {"select [a b] from [t x] as q", TSqlDialect::SQLite, true, "", "t x"},
    {"select a /* from x */, -- from y\n b from t", TSqlDialect::Generic, true, "", "t"},
    {"select q.* from t q", TSqlDialect::Generic, true, "", "t"},
    {"select (select max(id) from u) as m, id from t", TSqlDialect::Generic, true, "", "t"},
    {"select a from t join u on t.id = u.id", TSqlDialect::Generic, false, "", ""},
    {"select a from t, u", TSqlDialect::Generic, false, "", ""},
    {"select distinct a from t", TSqlDialect::Generic, false, "", ""},
    {"select a, count(*) from t group by a", TSqlDialect::Generic, false, "", ""},
    {"select a from t union select a from u", TSqlDialect::Generic, false, "", ""},
    {"select a from (select a from t) s", TSqlDialect::Generic, false, "", ""},
    {"select 1 + 1", TSqlDialect::Generic, false, "", ""},
    {"select id, count(*) from t", TSqlDialect::Generic, false, "", ""},
    {"select Max (id) from t", TSqlDialect::Generic, false, "", ""},
    {"with c as (select 1) select * from c", TSqlDialect::Generic, false, "", ""},
    {"select u.* from t", TSqlDialect::Generic, false, "", ""},
    {"select a from t; delete from t", TSqlDialect::Generic, false, "", ""},
    {"select a from t where b = 'unclosed", TSqlDialect::Generic, false, "", ""},
    {"select a from generate_series(1, 3) a", TSqlDialect::PostgreSQL, false, "", ""},
    {"select a from t where b = $$ union $$", TSqlDialect::PostgreSQL, true, "", "t"},
    // The table the database reads, under each database's quoting.
    {"select * from /*! b */ a", TSqlDialect::MySQL, true, "", "b"},
    {"select * from /*M! b */ a", TSqlDialect::MySQL, true, "", "b"},
    {"select * from /*!50000 b */ a", TSqlDialect::MySQL, false, "", ""},
    {"select * from /*! b a", TSqlDialect::MySQL, false, "", ""},
    {"select * from a /* x /* nested */ y */", TSqlDialect::PostgreSQL, true, "", "a"},
    {"select * from a /* x /* nested */ from b */", TSqlDialect::PostgreSQL, true, "", "a"},
    {"select * from a /* x /* nested */", TSqlDialect::PostgreSQL, false, "", ""},
    {"select E'\\'' as q, * from t", TSqlDialect::PostgreSQL, true, "", "t"},
    {"select e'\\'' as q, * from t where x = E'\\\\'", TSqlDialect::PostgreSQL, true, "", "t"},
    {"select * from \"odd\"", TSqlDialect::MySQL, true, "", "odd", true},
    {"select * from \"odd\"", TSqlDialect::MySQL, false, "", ""},
    {"select 'a\\' as x, b from t", TSqlDialect::MySQL, true, "", "t", false, false},
    {"select 'a\\' as x, b from t", TSqlDialect::MySQL, false, "", ""},
    {"select \"\\\" from u\" from t", TSqlDialect::MySQL, true, "", "t"},
    {"select \"a\\\" from t", TSqlDialect::MySQL, true, "", "t", false, false},
    {"select `a``b` from `c``d`", TSqlDialect::MySQL, true, "", "c`d"},
};

// Runs FindsTheOneTableOrRefuses once for each entry of kCases.
INSTANTIATE_TEST_SUITE_P(Cases, SelectSourceTest, ::testing::ValuesIn(kCases));

// The six items are a star, a bare column whose output name is itself, a qualified column with AS,
// a quoted column with a bare alias, a function call, and a literal. Only the quoted column
// reports quoted, and the last two are Expression items with no column.
TEST(SelectSourceItems, NamesColumnsAliasesAndExpressions)
{
    const TSelectSource s =
        ParseSelectSource(QStringLiteral("select *, id, t.name as n, \"Odd Col\" other, upper(name) as u, 'x' from t"),
                          TSqlRules::Of(TSqlDialect::PostgreSQL));
    ASSERT_TRUE(s.simple);
    ASSERT_EQ(s.items.size(), 6);
    EXPECT_EQ(s.items[0].kind, TSelectItem::Star);
    EXPECT_EQ(s.items[1].kind, TSelectItem::Column);
    EXPECT_EQ(s.items[1].outputName, QStringLiteral("id"));
    EXPECT_EQ(s.items[2].column, QStringLiteral("name"));
    EXPECT_EQ(s.items[2].outputName, QStringLiteral("n"));
    EXPECT_EQ(s.items[3].column, QStringLiteral("Odd Col"));
    EXPECT_TRUE(s.items[3].quoted);
    EXPECT_EQ(s.items[3].outputName, QStringLiteral("other"));
    EXPECT_EQ(s.items[4].kind, TSelectItem::Expression);
    EXPECT_EQ(s.items[5].kind, TSelectItem::Expression);
}

// The extra column has to land before the FROM of the outer query. Both subqueries contain their
// own FROM, one before it and one after, and neither may receive the column.
TEST(SelectSourceItems, ExtraColumnsGoBeforeTheTopLevelFrom)
{
    const QString sql = QStringLiteral("select (select 1 from u) as x, a from t where a in (select a from v)");
    const TSelectSource s = ParseSelectSource(sql, TSqlRules::Of(TSqlDialect::Generic));
    ASSERT_TRUE(s.simple);
    // The text before FROM keeps its trailing blank, so "a " + ", \"id\"" + " from" gives "a ,
    // \"id\" from".
    EXPECT_EQ(s.withExtraColumns(sql, {QStringLiteral("\"id\"")}),
              QStringLiteral("select (select 1 from u) as x, a , \"id\" from t where a in (select a from v)"));
}

// Any table name quoted as the database quotes it, behind string literals
// and comments of any content, is the one the text names.
struct Quoting {
    // One quoting style: its parser rules, the identifier quote pair, whether string literals need
    // backslashes doubled, and the separators that may stand between tokens.
    const char *label;
    TSqlRules rules;
    QChar open, close;
    bool backslashInStrings;
    std::vector<QString> separators;
};

// MySQL rules with its two sql_mode flags set explicitly, so each combination can be built as its
// own case.
TSqlRules mysqlRules(bool ansi, bool backslash)
{
    TSqlRules r = TSqlRules::Of(TSqlDialect::MySQL);
    r.ansiQuotes = ansi;
    r.backslashEscapes = backslash;
    return r;
}

// Takes the list by value, so adding a dialect-only separator leaves common unchanged for the
// other styles.
std::vector<QString> with(std::vector<QString> list, const QString &more)
{
    list.push_back(more);
    return list;
}

// Wraps text in open and close, doubling backslashes when asked and doubling the closing character
// inside. Example: quoted("a'b", '\'', '\'', false) gives 'a''b'. Brackets get no doubling, so
// callers must keep ']' out of a bracketed name.
QString quoted(const QString &text, QChar open, QChar close, bool backslash)
{
    QString body = text;
    if (backslash)
        body.replace(u'\\', QStringLiteral("\\\\"));
    if (open != u'[')
        body.replace(close, QString(2, close));
    return open + body + close;
}

TEST(SelectSourceGenerated, AQuotedTableBehindLiteralsAndCommentsIsTheOneNamed)
{
    // Each comment separator holds "from" and a lone apostrophe, so a parser that read it as code
    // would find a second FROM or open a string.
    const std::vector<QString> common = {QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral(" /* from x; ' */ "),
                                         QStringLiteral(" -- from y ' \n")};
    // Only PostgreSQL gets a nested comment and only MySQL a '#' line comment. MySQL with ANSI
    // quotes uses double quotes and literals without backslash escapes.
    const Quoting quotings[] = {
        {"generic", TSqlRules::Of(TSqlDialect::Generic), u'"', u'"', false, common},
        {"sqlite", TSqlRules::Of(TSqlDialect::SQLite), u'[', u']', false, common},
        {"postgres", TSqlRules::Of(TSqlDialect::PostgreSQL), u'"', u'"', false,
         with(common, QStringLiteral(" /* a /* from b */ ' */ "))},
        {"mysql", mysqlRules(false, true), u'`', u'`', true, with(common, QStringLiteral(" # from z\n"))},
        {"mysql ansi", mysqlRules(true, false), u'"', u'"', false, common},
    };
    QV_CHECK_PROPERTY(3, [&] {
        const Quoting &q = *rc::gen::elementOf(std::vector<Quoting>(std::begin(quotings), std::end(quotings)));
        // Draws a string only from quote, comment, escape and statement-separator characters. If
        // it is shorter than min, a "t" is appended, so text(1) is never empty.
        const auto text = [](int min) {
            const std::string chars = "ab '\"`[\\;*/-#";
            const auto picked = *rc::gen::container<std::vector<char>>(rc::gen::elementOf(chars));
            QString s = QString::fromLatin1(QByteArray(picked.data(), qsizetype(picked.size())));
            return s.size() < min ? s + QStringLiteral("t") : s;
        };
        QString name = text(1);
        // Removing ']' can leave a bracketed name empty, hence the fallback to "t".
        if (q.open == u'[')
            name.remove(u']');
        if (name.isEmpty())
            name = QStringLiteral("t");
        const QString value = text(0);
        const auto sep = [&] { return *rc::gen::elementOf(q.separators); };
        // The same literal appears both before FROM and in the WHERE clause, so a misread literal
        // would shift what follows on both sides of the table name.
        const QString literal = quoted(value, u'\'', u'\'', q.backslashInStrings);
        const QString sql = QStringLiteral("select ") + literal + QStringLiteral(" as v,") + sep()
            + QStringLiteral("id") + sep() + QStringLiteral("from") + sep() + quoted(name, q.open, q.close, false)
            + sep() + QStringLiteral("where id <> ") + literal + sep();
        // Tags each generated case with its style, and logs the full statement so a failing case
        // can be read back.
        RC_TAG(q.label);
        RC_LOG() << sql.toStdString() << "\n";
        const TSelectSource s = ParseSelectSource(sql, q.rules);
        RC_ASSERT(s.simple);
        // The table must equal the raw generated name, so every doubled quote and escape has to be
        // undone exactly.
        RC_ASSERT(s.table == name);
    });
}

}
