/*
 * Checks the SQL text helpers: turning named parameters into positional ones, splitting scripts
 * into statements per dialect, spotting queries, and the script reader that streams statements.
 * Each test feeds literal cases through one entry point and compares exact strings, so the
 * expected texts fix where quotes, comments, delimiters and separator lines end and what stays
 * inside a statement. TSqlRules values adjust a dialect's reading for a session. TSqlScriptReader
 * is driven by repeated Next calls, with TakeCopyData called after a COPY statement and Error read
 * once Next returns false. The last test generates scripts and checks that reading them in small
 * pieces gives the same output as reading the whole text.
 */
#include "platform/dac/UniSqlText.h"

#include "support/QtPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "support/Property.h"

namespace {

// One case: the input, the dialect whose quoting rules apply, the expected rewritten text, and the
// parameter name for each placeholder in order.
struct ParamCase {
    const char *sql;
    TSqlDialect dialect;
    const char *text;
    QStringList positions;
};

} // namespace

TEST(SqlText, NamedParametersBecomePositionalOutsideQuotesAndComments)
{
    // A name used twice gives two placeholders and two positions; PostgreSQL's :: cast, MySQL's :=
    // assignment and colons inside quotes, backticks, dollar bodies and comments are left alone;
    // quoted names such as :"file name" and :[odd name] lose their quotes.
    const ParamCase cases[] = {
        {"insert into t (a,b) values (:a,:b)", TSqlDialect::Generic, "insert into t (a,b) values (?,?)", {"a", "b"}},
        {"select * from t where a = :x or b = :x",
         TSqlDialect::Generic,
         "select * from t where a = ? or b = ?",
         {"x", "x"}},
        {"update t set \"file name\" = :\"file name\" where id=:id",
         TSqlDialect::PostgreSQL,
         "update t set \"file name\" = ? where id=?",
         {"file name", "id"}},
        {"values (:t.col,:größe)", TSqlDialect::Generic, "values (?,?)", {"t.col", "größe"}},
        {"select ':no', \":no\" from t -- :no\n where /* :no */ a=:yes",
         TSqlDialect::Generic,
         "select ':no', \":no\" from t -- :no\n where /* :no */ a=?",
         {"yes"}},
        {"select a::int, '12:30' from t where b = :b",
         TSqlDialect::PostgreSQL,
         "select a::int, '12:30' from t where b = ?",
         {"b"}},
        {"select $$ :no $$, $tag$ it's :no $tag$ where c=:c",
         TSqlDialect::PostgreSQL,
         "select $$ :no $$, $tag$ it's :no $tag$ where c=?",
         {"c"}},
        {"select 'it''s :no' where x=:[odd name]",
         TSqlDialect::SQLServer,
         "select 'it''s :no' where x=?",
         {"odd name"}},
        {"select 'a\\':no' , :p", TSqlDialect::MySQL, "select 'a\\':no' , ?", {"p"}},
        {"set @a := 1", TSqlDialect::MySQL, "set @a := 1", {}},
        {"select `a:b` from t", TSqlDialect::MySQL, "select `a:b` from t", {}},
    };
    for (const ParamCase &c : cases) {
        const TParsedSql parsed = ParseSqlParams(QString::fromUtf8(c.sql), c.dialect);
        EXPECT_EQ(parsed.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(parsed.positions, c.positions) << c.sql;
    }
}

TEST(SqlText, DistinctNamesKeepFirstUseOrderIgnoringCase)
{
    // names drops repeats without regard to case and keeps the first spelling, so B and b become
    // "B" and a and A become "a", while positions still has one entry per placeholder.
    const TParsedSql parsed = ParseSqlParams(QStringLiteral("select :B, :a, :b, :A"));
    EXPECT_EQ(parsed.names, QStringList({QStringLiteral("B"), QStringLiteral("a")}));
    EXPECT_EQ(parsed.positions.size(), 4);
}

namespace {
// Expected statements come back trimmed and without their terminator; an empty list means the
// script holds no statement.
struct SplitCase {
    const char *script;
    TSqlDialect dialect;
    QStringList statements;
};
}

TEST(SqlText, ScriptSplitsAtTerminatorsAndSeparatorLines)
{
    // Empty statements between semicolons are dropped, and a comment before a statement stays with
    // the statement after it; GO lines and Oracle's "/" line end statements, while semicolons
    // inside begin...end, BEGIN ATOMIC, dollar bodies, trigger bodies and a DELIMITER block do
    // not.
    const SplitCase cases[] = {
        {"create table a(x int);\ninsert into a values (1);\n\n",
         TSqlDialect::Generic,
         {"create table a(x int)", "insert into a values (1)"}},
        {"insert into a values ('x;y'); -- c;omment\ninsert into a values (\"q;\")",
         TSqlDialect::Generic,
         {"insert into a values ('x;y')", "-- c;omment\ninsert into a values (\"q;\")"}},
        {"/* a; b */ select 1;;  ;", TSqlDialect::Generic, {"/* a; b */ select 1"}},
        {"select 1\nGO\nselect 2\ngo\n", TSqlDialect::SQLServer, {"select 1", "select 2"}},
        {"create procedure p as\nbegin\n select 1;\n select 2;\nend\nGO\nexec p",
         TSqlDialect::SQLServer,
         {"create procedure p as\nbegin\n select 1;\n select 2;\nend", "exec p"}},
        {"create or replace procedure p is\nbegin\n null;\nend;\n/\nselect 1 from dual;",
         TSqlDialect::Oracle,
         {"create or replace procedure p is\nbegin\n null;\nend;", "select 1 from dual"}},
        {"create function \"F g\"(a int default 0) returns int language sql begin atomic select a; select case "
         "when a > 0 then 1 end; end;\nselect \"F g\"(1);",
         TSqlDialect::PostgreSQL,
         {"create function \"F g\"(a int default 0) returns int language sql begin atomic select a; select case "
          "when a > 0 then 1 end; end",
          "select \"F g\"(1)"}},
        {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql;\nselect f();",
         TSqlDialect::PostgreSQL,
         {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select f()"}},
        {"create trigger tr after insert on a begin\n insert into b values (case when 1 then 2 end);\n"
         " update c set x = 1;\nend;\nselect 1;",
         TSqlDialect::SQLite,
         {"create trigger tr after insert on a begin\n insert into b values (case when 1 then 2 end);\n"
          " update c set x = 1;\nend",
          "select 1"}},
        {"DELIMITER $$\ncreate procedure p() begin if 1 then select 1; end if; end$$\nDELIMITER ;\nselect 2;",
         TSqlDialect::MySQL,
         {"create procedure p() begin if 1 then select 1; end if; end", "select 2"}},
        {"create procedure p() begin if 1 then select 1; end if; select 3; end;\nselect 2;",
         TSqlDialect::MySQL,
         {"create procedure p() begin if 1 then select 1; end if; select 3; end", "select 2"}},
        {"select 'a\\';b' from t; select 2", TSqlDialect::MySQL, {"select 'a\\';b' from t", "select 2"}},
        {"-- only a comment\n", TSqlDialect::Generic, {}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script), c.dialect), c.statements) << c.script;
}

// A script's own transaction statements are statements of their own; only
// real blocks (triggers, MariaDB's BEGIN NOT ATOMIC, T-SQL's BEGIN TRY) keep
// their semicolons inside.
TEST(SqlText, TransactionStatementsSplitLikeAnyOther)
{
    // In SQLite a bare "end;" after "begin transaction;" is returned as its own statement and does
    // not close a block.
    const SplitCase cases[] = {
        {"create table a(x int); begin; insert into a values(1); commit;",
         TSqlDialect::SQLite,
         {"create table a(x int)", "begin", "insert into a values(1)", "commit"}},
        {"begin transaction;\ninsert into a values(1);\nend;",
         TSqlDialect::SQLite,
         {"begin transaction", "insert into a values(1)", "end"}},
        {"BEGIN IMMEDIATE; savepoint s; insert into a values(2); rollback to s; release s; END TRANSACTION;",
         TSqlDialect::SQLite,
         {"BEGIN IMMEDIATE", "savepoint s", "insert into a values(2)", "rollback to s", "release s",
          "END TRANSACTION"}},
        {"begin; insert into a values(1); commit;", TSqlDialect::MySQL, {"begin", "insert into a values(1)", "commit"}},
        {"begin work; insert into a values(1); rollback;",
         TSqlDialect::MySQL,
         {"begin work", "insert into a values(1)", "rollback"}},
        {"begin not atomic insert into a values(1); insert into a values(2); end;\nselect 1;",
         TSqlDialect::MySQL,
         {"begin not atomic insert into a values(1); insert into a values(2); end", "select 1"}},
        {"begin; insert into a values(1); commit;",
         TSqlDialect::Generic,
         {"begin", "insert into a values(1)", "commit"}},
        {"BEGIN TRANSACTION; insert into a values(1); COMMIT;",
         TSqlDialect::Generic,
         {"BEGIN TRANSACTION", "insert into a values(1)", "COMMIT"}},
        {"begin try select 1; end try begin catch select 2; end catch;\nselect 3;",
         TSqlDialect::Generic,
         {"begin try select 1; end try begin catch select 2; end catch", "select 3"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script), c.dialect), c.statements) << c.script;
}

// Quotes and comments end where the server ends them: PostgreSQL's E''
// strings take backslash escapes, its other strings only doubled quotes, and
// its block comments nest; MySQL escapes with backslashes in both quote
// kinds and reads "--" as a comment only before a blank.
TEST(SqlText, QuotesAndCommentsEndWhereTheServerEndsThem)
{
    // The same E'' text splits the same way under Generic as under PostgreSQL; a plain PostgreSQL
    // string 'a\' closes at the quote after the backslash; MySQL's "--" with no blank after it
    // (1--1) stays code, while a tab after it starts a comment.
    const SplitCase cases[] = {
        {"insert into t values (E'it\\'s; fine'); select 2",
         TSqlDialect::PostgreSQL,
         {"insert into t values (E'it\\'s; fine')", "select 2"}},
        {"insert into t values (e'a\\\\'); select ';'",
         TSqlDialect::PostgreSQL,
         {"insert into t values (e'a\\\\')", "select ';'"}},
        {"insert into t values (E'x''y;z\\n'); select 2",
         TSqlDialect::PostgreSQL,
         {"insert into t values (E'x''y;z\\n')", "select 2"}},
        {"insert into t values (E'it\\'s; fine'); select 2",
         TSqlDialect::Generic,
         {"insert into t values (E'it\\'s; fine')", "select 2"}},
        {"insert into t values ('a\\'); select 'b;'",
         TSqlDialect::PostgreSQL,
         {"insert into t values ('a\\')", "select 'b;'"}},
        {"select U&'d\\0061t;' , U&\"d;\"\"x\" from t; select 2",
         TSqlDialect::PostgreSQL,
         {"select U&'d\\0061t;' , U&\"d;\"\"x\" from t", "select 2"}},
        {"select type'x;y' from t; select 2", TSqlDialect::PostgreSQL, {"select type'x;y' from t", "select 2"}},
        {"/* outer /* inner; */ still; */ select 1; select 2",
         TSqlDialect::PostgreSQL,
         {"/* outer /* inner; */ still; */ select 1", "select 2"}},
        {"select $q$ it's; $q$, $$;$$; select 2", TSqlDialect::PostgreSQL, {"select $q$ it's; $q$, $$;$$", "select 2"}},
        {"select \"a;\"\"b\" from t; select 2", TSqlDialect::PostgreSQL, {"select \"a;\"\"b\" from t", "select 2"}},
        {"select \"a\\\";b\" from t; select 2", TSqlDialect::MySQL, {"select \"a\\\";b\" from t", "select 2"}},
        {"select 'a''b;c' from t; select 2", TSqlDialect::MySQL, {"select 'a''b;c' from t", "select 2"}},
        {"select `a;``b` from t; select 2", TSqlDialect::MySQL, {"select `a;``b` from t", "select 2"}},
        {"select 1 # c;omment\n; select 2", TSqlDialect::MySQL, {"select 1", "select 2"}},
        {"select 1 -- c;omment\n; select 2", TSqlDialect::MySQL, {"select 1", "select 2"}},
        {"select 1--1; select 2", TSqlDialect::MySQL, {"select 1--1", "select 2"}},
        {"select 1 --\tc;omment\n; select 2", TSqlDialect::MySQL, {"select 1", "select 2"}},
        {"/* a /* b; */ select 1; select 2", TSqlDialect::MySQL, {"/* a /* b; */ select 1", "select 2"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script), c.dialect), c.statements) << c.script;
}

TEST(SqlText, QueryDetectionLooksAtTheFirstKeyword)
{
    // Leading blanks, a comment and an opening parenthesis are skipped before the keyword; WITH
    // counts as a query, INSERT ... SELECT does not, and an empty text is no query.
    EXPECT_TRUE(SqlLooksLikeQuery(QStringLiteral("  SELECT 1")));
    EXPECT_TRUE(SqlLooksLikeQuery(QStringLiteral("-- c\n(select 1)")));
    EXPECT_TRUE(SqlLooksLikeQuery(QStringLiteral("with a as (select 1) select * from a")));
    EXPECT_FALSE(SqlLooksLikeQuery(QStringLiteral("insert into t select 1")));
    EXPECT_FALSE(SqlLooksLikeQuery(QString()));
}

// Statements end where the database's own shell ends them: psql (CR ends a
// "--" comment, nested comments, dollar tags of any letters, parentheses and
// BEGIN ATOMIC bodies keep their ";"), sqlite3 (sqlite3_complete: a trigger
// body, whatever its columns are called), the mariadb client (executable
// comments are code, DELIMITER takes its first word).
TEST(SqlText, StatementsEndWhereTheShellEndsThem)
{
    const SplitCase cases[] = {
        {"select 1; -- c\rselect 2;\rselect 3;", TSqlDialect::PostgreSQL, {"select 1", "-- c\rselect 2", "select 3"}},
        {"select 1 /* /* */ ; */ ; select 2", TSqlDialect::PostgreSQL, {"select 1 /* /* */ ; */", "select 2"}},
        {"select $€$ ; $€$; select $é1$;$é1$", TSqlDialect::PostgreSQL, {"select $€$ ; $€$", "select $é1$;$é1$"}},
        {"select a$b$ from t; select 2$ ;", TSqlDialect::PostgreSQL, {"select a$b$ from t", "select 2$"}},
        {"create rule r as on insert to t do also (insert into a values (1); insert into b values (2));\nselect 1;",
         TSqlDialect::PostgreSQL,
         {"create rule r as on insert to t do also (insert into a values (1); insert into b values (2))", "select 1"}},
        {"create function f(a text default 'x;y') returns text language sql begin atomic select a; end;\nselect 1;",
         TSqlDialect::PostgreSQL,
         {"create function f(a text default 'x;y') returns text language sql begin atomic select a; end", "select 1"}},
        {"create or replace procedure p(a int) language sql begin atomic insert into t values (case when a > 0 then "
         "1 end); insert into t values (2); end; call p(1);",
         TSqlDialect::PostgreSQL,
         {"create or replace procedure p(a int) language sql begin atomic insert into t values (case when a > 0 then "
          "1 end); insert into t values (2); end",
          "call p(1)"}},
        {"begin; select 1; end;", TSqlDialect::PostgreSQL, {"begin", "select 1", "end"}},
        {"select 10\n/\n2;", TSqlDialect::PostgreSQL, {"select 10\n/\n2"}},
        {"create trigger tr after insert on t begin update t set end = 1, begin = 2 where new.end; end;\nselect 1;",
         TSqlDialect::SQLite,
         {"create trigger tr after insert on t begin update t set end = 1, begin = 2 where new.end; end", "select 1"}},
        {"create trigger tr after insert on t when 1 begin select case when 1 then 2 end; end; select 1",
         TSqlDialect::SQLite,
         {"create trigger tr after insert on t when 1 begin select case when 1 then 2 end; end", "select 1"}},
        {"/*!40101 SET @OLD=@@SQL_MODE */;\n/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n/* plain */;",
         TSqlDialect::MySQL,
         {"/*!40101 SET @OLD=@@SQL_MODE */", "/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */"}},
        {"/*M!100100 select 1; */ select 2;", TSqlDialect::MySQL, {"/*M!100100 select 1", "*/ select 2"}},
        {"DELIMITER ;;\n/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW begin set new.a = 1; "
         "end */;;\nDELIMITER ;  -- back to normal\nselect 1;\nselect 2;",
         TSqlDialect::MySQL,
         {"/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW begin set new.a = 1; end */",
          "select 1", "select 2"}},
        {"delimiter\t$$\nselect 1; select 2$$\ndelimiter ;\nselect 3;",
         TSqlDialect::MySQL,
         {"select 1; select 2", "select 3"}},
        {"DELIMITER 'a b'\nselect 1a b\n", TSqlDialect::MySQL, {"select 1"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script), c.dialect), c.statements) << c.script;
}

namespace {
// Runs a reader to its end under the given rules and appends "error: " plus the reader's message
// when it stopped on one, so a refusal shows where it fell among the statements.
QStringList readAll(const QString &script, const TSqlRules &rules)
{
    TSqlScriptReader reader(script, rules.dialect);
    QStringList out;
    QString statement;
    while (reader.Next(statement, rules))
        out << statement;
    if (!reader.Error().isEmpty())
        out << "error: " + reader.Error();
    return out;
}
}

// The session's settings change how backslashes read: MySQL's
// NO_BACKSLASH_ESCAPES, PostgreSQL's standard_conforming_strings.
TEST(SqlText, BackslashesReadAsTheSessionReadsThem)
{
    TSqlRules my = TSqlRules::Of(TSqlDialect::MySQL);
    // With MySQL's default backslash escapes, \' does not close the string, so the rest of the
    // text stays one statement.
    EXPECT_EQ(readAll("select 'C:\\'; select 2;'", my), QStringList({"select 'C:\\'; select 2;'"}));
    my.backslashEscapes = false;
    // With backslashEscapes off, the quote after the backslash closes each string, so the text
    // splits in two.
    EXPECT_EQ(readAll("select 'C:\\'; select \"\\\";", my), QStringList({"select 'C:\\'", "select \"\\\""}));
    my = TSqlRules::Of(TSqlDialect::MySQL);
    // ansiQuotes makes double quotes delimit identifiers, in which a backslash does not escape, so
    // "a\" ends at its second quote.
    my.ansiQuotes = true;
    EXPECT_EQ(readAll("select \"a\\\"; select 2;", my), QStringList({"select \"a\\\"", "select 2"}));

    TSqlRules pg = TSqlRules::Of(TSqlDialect::PostgreSQL);
    EXPECT_EQ(readAll("select 'a\\'; select 2;", pg), QStringList({"select 'a\\'", "select 2"}));
    // With standardStrings off, \' is an escape inside a plain string, while the U& string still
    // ends at its quote.
    pg.standardStrings = false;
    EXPECT_EQ(readAll("select 'a\\'b;c'; select U&'d\\'; select 2;", pg),
              QStringList({"select 'a\\'b;c'", "select U&'d\\'", "select 2"}));
}

// Lines the shell reads itself: psql's backslash commands and a DELIMITER
// without a word are refused, naming the line; COPY ... FROM STDIN data runs
// up to its "\." line and the script goes on after it.
TEST(SqlText, ShellLinesAndCopyData)
{
    const TSqlRules pg = TSqlRules::Of(TSqlDialect::PostgreSQL);
    EXPECT_EQ(readAll("select 1;\n\\connect other\nselect 2;", pg),
              QStringList({"select 1", "error: line 2: the psql command \"\\connect\" is not run here"}));
    EXPECT_EQ(readAll("-- dump\n\\restrict abc\nselect 1;\n\\unrestrict abc\n", pg), QStringList({"select 1"}));
    EXPECT_EQ(readAll("DELIMITER\r\nselect 1;", TSqlRules::Of(TSqlDialect::MySQL)),
              QStringList({"error: line 1: DELIMITER must be followed by a 'delimiter' character or string"}));
    // "delimiters" is not the DELIMITER command, so it is returned as a statement.
    EXPECT_EQ(readAll("delimiters;\nselect 1;", TSqlRules::Of(TSqlDialect::MySQL)),
              QStringList({"delimiters", "select 1"}));
    EXPECT_EQ(readAll("DELIMITER a\\b\nselect 1;", TSqlRules::Of(TSqlDialect::MySQL)),
              QStringList({"error: line 1: DELIMITER cannot contain a backslash character"}));
    // A DELIMITER followed only by a blank counts as having no word.
    EXPECT_EQ(
        readAll("select 1;\nDELIMITER \n", TSqlRules::Of(TSqlDialect::MySQL)),
        QStringList({"select 1", "error: line 2: DELIMITER must be followed by a 'delimiter' character or string"}));

    // Each case lists a script, the statements Next returns, and all COPY data pieces joined.
    const struct {
        const char *script;
        QStringList statements;
        QString data;
    } cases[] = {
        // psql sends the "\." line too: the server checks it against the data's line ends.
        {"copy t from stdin;\n1\tx\n2\ty;\n\\.\nselect 1;", {"copy t from stdin", "select 1"}, "1\tx\n2\ty;\n\\.\n"},
        {"copy t from stdin; select 2;\r\n1\r\n\\.\r\nselect 3;",
         {"copy t from stdin", "select 2", "select 3"},
         "1\r\n\\.\r\n"},
        {"copy t from stdin;\n1\r\n\\.\nselect 3;", {"copy t from stdin", "select 3"}, "1\r\n\\.\n"},
        {"copy t from stdin;\n1\n", {"copy t from stdin"}, "1\n"},
    };
    // The data starts on the line after the one that holds the COPY statement, so "select 2" on
    // that line comes first; line ends are kept as written, and with no "\." line the data runs to
    // the end of the script.
    for (const auto &c : cases) {
        TSqlScriptReader reader(QString::fromUtf8(c.script), TSqlDialect::PostgreSQL);
        QStringList statements;
        QString statement, data;
        while (reader.Next(statement, pg)) {
            statements << statement;
            // TakeCopyData is called right after the COPY statement and before the next Next, and
            // the lambda joins the pieces it is given.
            if (statement.startsWith("copy"))
                reader.TakeCopyData([&data](QStringView piece) { data += piece; });
        }
        EXPECT_EQ(statements, c.statements) << c.script;
        EXPECT_EQ(data, c.data) << c.script;
    }
}

// Lines as the mariadb client and sqlite3 read them: a CR LF line end is an
// LF (in a literal too); the DELIMITER word runs up to a blank (a tab or a
// lone CR is part of it) and matches exactly; sqlite3's separator line may
// carry comments, and a "--" comment on the line before keeps it from ending
// the statement.
TEST(SqlText, LinesReadAsTheClientsReadThem)
{
    // A tab after "//" joins the delimiter, so only the final "//\t" ends a statement; the command
    // word "Delimiter" ignores case but "AB" does not match "ab"; "go x" and a go line after a
    // "--" comment stay inside the statement.
    const struct {
        const char *script;
        TSqlDialect dialect;
        QStringList statements;
    } cases[] = {
        {"insert into t values ('a\r\nb');\r\nselect 2;\r\n",
         TSqlDialect::MySQL,
         {"insert into t values ('a\nb')", "select 2"}},
        {"insert into t values ('a\r\nb');\r\n", TSqlDialect::SQLite, {"insert into t values ('a\nb')"}},
        {"insert into t values ('a\r\nb');\r\n", TSqlDialect::PostgreSQL, {"insert into t values ('a\r\nb')"}},
        {"insert into t values ('a\rb');", TSqlDialect::MySQL, {"insert into t values ('a\rb')"}},
        {"DELIMITER //\t\nselect 1//\nselect 2//\t\n", TSqlDialect::MySQL, {"select 1//\nselect 2"}},
        {"DELIMITER //\r\nselect 1//\r\n", TSqlDialect::MySQL, {"select 1"}},
        {"DELIMITER //\r\r\nselect 1//\nselect 2//\r\r\n", TSqlDialect::MySQL, {"select 1//\nselect 2"}},
        {"DELIMITER // x\nselect 1//\n", TSqlDialect::MySQL, {"select 1"}},
        {"Delimiter ab\nselect 1 AB\nselect 2 ab\n", TSqlDialect::MySQL, {"select 1 AB\nselect 2"}},
        {"select 1\ngo -- note\nselect 2\n/ /* c */\n", TSqlDialect::SQLite, {"select 1", "select 2"}},
        {"select 1 -- note\ngo\n", TSqlDialect::SQLite, {"select 1 -- note\ngo"}},
        {"-- only a note\ngo\nselect 1;\n", TSqlDialect::SQLite, {"select 1"}},
        {"select 1\ngo x\n", TSqlDialect::SQLite, {"select 1\ngo x"}},
        {"select 1\ngo /* open\n*/;\n", TSqlDialect::SQLite, {"select 1\ngo /* open\n*/"}},
        // The mariadb client sends no comments after the last code.
        {"DELIMITER ;;\nselect 1;; -- after\nselect 2; /*!40101 x */ # y\n",
         TSqlDialect::MySQL,
         {"select 1", "-- after\nselect 2; /*!40101 x */"}},
    };
    for (const auto &c : cases) {
        // With the third argument true, the cases show CR LF turned into LF for MySQL and SQLite
        // but kept for PostgreSQL; the SplitSqlScript check after the loop keeps it.
        TSqlScriptReader reader(QString::fromUtf8(c.script), c.dialect, true);
        QStringList statements;
        QString statement;
        while (reader.Next(statement, TSqlRules::Of(c.dialect)))
            statements << statement;
        EXPECT_EQ(statements, c.statements) << c.script;
    }
    // One statement taken from a text that is no script file keeps its CR LF.
    EXPECT_EQ(SplitSqlScript("select 'a\r\nb'", TSqlDialect::MySQL), QStringList({"select 'a\r\nb'"}));
}

namespace {

// What a reader makes of a script: statements, COPY data and a refusal.
QStringList readThrough(TSqlScriptReader &reader, TSqlDialect dialect)
{
    // Same loop as readAll, but for PostgreSQL the COPY data is taken right after its statement
    // and stored as a "data: " entry, so statements, data and errors are compared in one list.
    const TSqlRules rules = TSqlRules::Of(dialect);
    QStringList out;
    QString statement;
    while (reader.Next(statement, rules)) {
        out << statement;
        if (dialect == TSqlDialect::PostgreSQL && statement.startsWith(u"copy")) {
            QString data;
            reader.TakeCopyData([&data](QStringView piece) { data += piece; });
            out << "data: " + data;
        }
    }
    if (!reader.Error().isEmpty())
        out << "error: " + reader.Error();
    return out;
}

// Pieces of scripts that reach across a cut: long quotes and comments,
// dollar quotes, routine bodies, delimiters, separator lines, COPY data and
// every mix of line ends.
QString scriptPiece(int kind, int size, TSqlDialect dialect)
{
    // size sets the filler length and, through size % 3, the line end: 0 gives LF, 1 CR LF and 2
    // CR, so size 7 gives CR LF.
    const QString filler(size, u'x');
    const char *const eols[] = {"\n", "\r\n", "\r"};
    const QString eol = QString::fromLatin1(eols[size % 3]);
    // kind comes from inRange(0, 9), which excludes 9, so the default branch is kind 8; for kind
    // 4, MySQL gets a DELIMITER block and the others a trigger, and for kind 5, PostgreSQL gets
    // COPY data and the others a go line.
    switch (kind % 9) {
    case 0: return "insert into t values ('" + filler + ";" + eol + "');" + eol;
    case 1: return "/* " + filler + "; */ select 1;" + eol;
    case 2: return "-- " + filler + ";" + eol + "select 2;" + eol;
    case 3:
        return dialect == TSqlDialect::PostgreSQL ? "select $q$" + filler + ";$q$;" + eol
                                                  : "select \"" + filler + "\";" + eol;
    case 4:
        return dialect == TSqlDialect::MySQL
            ? "DELIMITER //" + eol + "create procedure p() begin select '" + filler + "'; end//" + eol + "DELIMITER ;"
                + eol
            : "create trigger tr after insert on t begin select '" + filler + "'; end;" + eol;
    case 5:
        return dialect == TSqlDialect::PostgreSQL
            ? "copy t from stdin;" + eol + filler + "\t1" + eol + "2\t" + filler.left(size / 2) + eol + "\\." + eol
            : "select 5" + eol + "go -- " + filler + eol;
    // Kind 6 leaves blanks and an empty line after the ";", and kind 7 puts the ";" on a line of
    // its own, so a cut can fall between a statement and its terminator.
    case 6: return "select '" + filler.left(size / 3) + "' ;  " + eol + eol;
    case 7: return "select" + eol + "  " + filler.left(size / 2) + eol + ";" + eol;
    default: return "create table t (a text);" + eol;
    }
}

} // namespace

// A script read a piece at a time, with little held ahead, reads exactly
// as the whole text does, wherever the pieces are cut.
TEST(SqlText, GeneratedScriptsReadTheSameInPieces)
{
    QV_CHECK_PROPERTY(4, [] {
        // RapidCheck draws the dialect, a list of (kind, size) pairs with sizes below 12000, and
        // the piece size inside the property, so each run builds a different script.
        const TSqlDialect dialect =
            *rc::gen::element(TSqlDialect::PostgreSQL, TSqlDialect::MySQL, TSqlDialect::SQLite, TSqlDialect::Generic);
        const auto parts = *rc::gen::container<std::vector<std::pair<int, int>>>(
            rc::gen::pair(rc::gen::inRange(0, 9), rc::gen::inRange(0, 12000)));
        QString script;
        for (const auto &[kind, size] : parts)
            script += scriptPiece(kind, size, dialect);
        // Pieces are 1 to 4999 characters; a size of 1 cuts between every pair of characters, CR
        // LF included.
        const int pieceSize = *rc::gen::inRange(1, 5000);
        TSqlScriptReader whole(script, dialect, true);
        qsizetype at = 0;
        // The piece reader takes its text from this function, which returns the next pieceSize
        // characters and moves at on; once at reaches the end, mid returns an empty string.
        TSqlScriptReader pieces(
            [&] {
                const QString piece = script.mid(at, pieceSize);
                at += piece.size();
                return piece;
            },
            dialect, 1);
        // Both readers go through readThrough, so statements, COPY data and any error are compared
        // together.
        const QStringList got = readThrough(pieces, dialect), want = readThrough(whole, dialect);
        if (got != want) {
            // The first entry that differs, with runs of filler shortened.
            qsizetype k = 0;
            while (k < got.size() && k < want.size() && got.at(k) == want.at(k))
                ++k;
            const auto shown = [](const QStringList &l, qsizetype k) {
                return k < l.size() ? QString(l.at(k)).replace(QRegularExpression("x{10,}"), "X").toStdString()
                                    : std::string("(none)");
            };
            RC_LOG() << "dialect " << int(dialect) << ", entry " << k << "\nin pieces: " << shown(got, k)
                     << "\nwhole: " << shown(want, k);
        }
        // RC_ASSERT fails the property, and RapidCheck reports the case with the RC_LOG text.
        RC_ASSERT(got == want);
    });
}
