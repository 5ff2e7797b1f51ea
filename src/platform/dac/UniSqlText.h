#pragma once
// Reading SQL text the way the database and its own shell read it (sqlite3,
// psql, the mariadb client): named parameters and statement boundaries are
// only recognised in code, never inside quotes, comments or (PostgreSQL)
// dollar-quoted bodies. Executable comments of MySQL ("/*! */",
// "/*!NNNNN */", "/*M! */") are code there.
#include <QString>
#include <QStringList>

#include <functional>

enum class TSqlDialect { Generic, SQLite, PostgreSQL, MySQL, SQLServer, Oracle, DB2, Access };

// What a session's settings change in the reading of its text.
struct TSqlRules {
    TSqlDialect dialect = TSqlDialect::Generic;
    // MySQL: a backslash escapes the next character in '' and "" (off under
    // sql_mode NO_BACKSLASH_ESCAPES).
    bool backslashEscapes = true;
    // MySQL sql_mode ANSI_QUOTES: "" holds a name, where a backslash is plain.
    bool ansiQuotes = false;
    // PostgreSQL standard_conforming_strings: off makes a backslash escape in
    // plain '' strings too.
    bool standardStrings = true;

    static TSqlRules Of(TSqlDialect dialect)
    {
        TSqlRules rules;
        rules.dialect = dialect;
        return rules;
    }
};

// When a quoted text, quoted name, dollar-quoted body or comment starts at
// i, the index just past its end (the end of the text when it is not
// closed); otherwise i.
qsizetype SqlSkipNonCode(const QString &s, qsizetype i, const TSqlRules &rules);
// Whether a comment (not an executable comment) starts at i.
bool SqlCommentAt(const QString &s, qsizetype i, const TSqlRules &rules);

struct TParsedSql {
    // The text with every parameter replaced by "?".
    QString text;
    // Parameter name of each "?" in order; a name used twice appears twice.
    QStringList positions;
    // Distinct names in order of first use.
    QStringList names;
};

// Finds ":name" parameters. A name runs up to a blank, a line end or one of
// , ; ( ) = < > + - * / | ' " [ ] ! ? : and may hold dots and any letters;
// ":"name"" and ":[name]" allow blanks. "::" (casts) is left alone, as is a
// ":" inside quotes or comments.
TParsedSql ParseSqlParams(const QString &sql, TSqlDialect dialect = TSqlDialect::Generic);

// A script's text a piece at a time, in order; an empty piece ends it.
using TSqlScriptSource = std::function<QString()>;

// Reads a script one statement at a time, as the database's own shell does:
// psql (parentheses and BEGIN ATOMIC bodies keep their ";"), sqlite3 (a
// statement ends where sqlite3_complete says so: trigger bodies), the
// mariadb client (DELIMITER lines). sqlite3 and the mariadb client read a
// script file line by line and drop the CR of a CR LF line end, so a script
// file is read so here too. Elsewhere ";" and separator lines ("GO", "/" alone
// on a line) end a statement and routine bodies stay whole. The rules may
// change between statements (the session's settings). A script given by a
// source is held only as far as the statement (or COPY data) being read.
class TSqlScriptReader {
public:
    // asShellReadsLines: the text is a script file's, and sqlite3's and the
    // mariadb client's reading of its lines applies (a script given by a
    // source always is one).
    TSqlScriptReader(const QString &script, TSqlDialect dialect, bool asShellReadsLines = false);
    // lookahead: how much text is held ahead of the statement being read.
    TSqlScriptReader(TSqlScriptSource source, TSqlDialect dialect, qsizetype lookahead = qsizetype(1) << 20);

    // The next statement without its terminator; false at the end or on a
    // line the shell refuses (Error()). Empty statements and pure comments
    // are passed over.
    bool Next(QString &statement, const TSqlRules &rules);
    // A line of the script the shell would refuse, naming it; empty if none.
    QString Error() const { return m_error; }
    // PostgreSQL's COPY ... FROM STDIN: the data lines that follow the line
    // of the statement just read, given to sink a block of whole lines at a
    // time, up to and with a line "\." (psql sends that line too, and the
    // server checks it) or the end of the script. The script goes on after
    // them.
    using TCopySink = std::function<void(QStringView)>;
    void TakeCopyData(const TCopySink &sink);
    // The 1-based line of the script where the last statement read starts.
    int StatementLine() const { return m_statementLine; }

    // The text not read yet.
    QString Rest();

private:
    bool takeDelimiterLine(qsizetype eol);
    int lineOf(qsizetype pos);
    // Reads from the source until at least `want` characters follow m_pos
    // (or the source ends).
    void fill(qsizetype want);
    // Lets go of the text before the statement being read.
    void compact();
    // The index of the next LF at or after from, reading more as needed; -1
    // at the end of the script.
    qsizetype lineEnd(qsizetype from);

    TSqlScriptSource m_source;
    qsizetype m_lookahead = qsizetype(1) << 20;
    bool m_sourceDone = true;
    // sqlite3 and the mariadb client: CR LF reads as LF.
    bool m_dropCr = false;
    bool m_heldCr = false; // a piece ended in CR: its LF may come next
    QString m_script;
    // Characters dropped from the front of m_script so far.
    qsizetype m_dropped = 0;
    TSqlDialect m_dialect;
    qsizetype m_pos = 0;
    // The line end after the last statement's terminator; COPY data starts there.
    qsizetype m_afterLine = 0;
    QString m_delimiter = QStringLiteral(";");
    QString m_error;
    bool m_failed = false;
    int m_statementLine = 0;
    qsizetype m_lineAt = 0;
    int m_lineNo = 1;
};

// Splits a script into statements as TSqlScriptReader reads it with the
// dialect's default rules.
QStringList SplitSqlScript(const QString &script, TSqlDialect dialect = TSqlDialect::Generic);

// True when the first keyword of the statement (after comments and
// parentheses) is one that returns rows (SELECT, WITH, VALUES, SHOW, PRAGMA,
// EXPLAIN, DESCRIBE).
bool SqlLooksLikeQuery(const QString &sql);

// The upper-cased first words of a statement, passing over comments and "(".
QStringList SqlLeadingWords(const QString &sql, int count, const TSqlRules &rules);
