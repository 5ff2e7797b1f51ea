/*
 * Makes a SQLite connection show each .dbf file of a folder as a virtual table, and handles the
 * DDL SQLite cannot do for such tables. attach registers the connection's ConnectionState, creates
 * one dbf virtual table per file, and keeps each refused file with its reason. executeSpecial
 * returns true when it has run a statement itself (CREATE TABLE), throws for DDL a DBF folder
 * cannot honour, and returns false to leave the statement to SQLite. CREATE TABLE is tokenized
 * with SQLite's quoting rules and each column is mapped to a FieldSpec for the folder's format;
 * only then is the file written and its virtual table created. The state, reached through
 * registerModule and stateOf, holds the folder, the format, the refusals, the drop probe and the
 * flag that blocks ROLLBACK.
 */
#include "platform/dbf/DbfEngine.h"

#include "platform/Exceptions.h"
#include "platform/dac/UniSqlText.h"
#include "platform/dbf/DbfModule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace dbf {

namespace {

// Shared by every connection in the process, not kept per connection; while it is null, attach
// still keeps its skipped files in the state.
void (*g_warningLogger)(const QString &) = nullptr;

// Makes an SQL string literal by doubling each single quote: O'Brien becomes 'O''Brien'. It
// carries the file path into CREATE VIRTUAL TABLE.
QString sqlString(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Names are compared through lower(), so "Orders" finds "ORDERS". sqlite_master lists tables,
// views, indexes and triggers alike, so any of them blocks the name. A failed prepare counts as
// not found, and finalizing a null statement does nothing.
bool tableExists(sqlite3 *db, const QString &name)
{
    sqlite3_stmt *st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE lower(name) = lower(?1)", -1, &st, nullptr)
        == SQLITE_OK) {
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// ---- a small tokenizer for the DDL the engine takes over -------------------
// Quotes and comments are read by the one SQL reader with SQLite's rules.

const TSqlRules kSqliteRules = TSqlRules::Of(TSqlDialect::SQLite);

// SQLite's blanks; any other character outside ASCII is part of a name there.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Letters, digits, "_", "$" and any character outside ASCII continue a word, so "a$b" reads as one
// word.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127;
}

// tokenize always ends its list with one End token. The parsers stop at it and never test for the
// list's size.
struct Token {
    enum Kind { Word, Quoted, Number, String, Punct, End } kind = End;
    QString text; // identifier text without quotes, or the punctuation
    // Keywords match only bare words, in any letter case, so a quoted "create" is never the
    // keyword.
    bool is(const char *word) const
    {
        return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(char c) const { return kind == Punct && text == QLatin1Char(c); }
    // Bare words and quoted identifiers are names. String tokens ('..') are values, not names.
    bool isName() const { return kind == Word || kind == Quoted; }
};

// The quoted text or name from i to end (just past its closing quote).
Token quotedToken(const QString &sql, qsizetype i, qsizetype end)
{
    // Example: for "a""b" the text is a"b. Brackets take no doubling, and "]" ends at the first
    // "]".
    const QChar open = sql[i];
    const QChar close = open == u'[' ? QChar(u']') : open;
    QString text = sql.mid(i + 1, end - i - 2);
    if (close != u']')
        text.replace(QString(2, close), QString(close));
    // Unclosed: no closing quote, or the last one was half of a doubled pair.
    if (end - i < 2 || sql[end - 1] != close || (close != u']' && sql.mid(i + 1, end - i - 2).count(close) % 2 != 0))
        throw EDatabaseError(QStringLiteral("Cannot read the statement: a quote is not closed"));
    Token t;
    // Single quotes give a String. Double quotes, backticks and brackets give a Quoted name.
    t.kind = open == u'\'' ? Token::String : Token::Quoted;
    t.text = text;
    return t;
}

// Blanks are dropped and comments are passed over. Quoted pieces go through quotedToken. A run of
// word characters is a Word. A digit starts a Number that runs over digits and dots ("3.14"). Any
// other character is a Punct of its own.
QList<Token> tokenize(const QString &sql)
{
    QList<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // SqlSkipNonCode with SQLite's rules knows '..', "..", `..`, [..] and comments. A comment
        // is passed over; any other piece it spans becomes a token.
        if (const qsizetype skipped = SqlSkipNonCode(sql, i, kSqliteRules); skipped != i) {
            if (!SqlCommentAt(sql, i, kSqliteRules))
                out.append(quotedToken(sql, i, skipped));
            i = skipped;
            continue;
        }
        Token t;
        qsizetype j = i + 1;
        // A digit never starts a word, so "1abc" gives the Number "1" and then the Word "abc".
        if (c.isLetter() || c == u'_' || c.unicode() > 127) {
            while (j < n && isWordChar(sql[j]))
                ++j;
            t.kind = Token::Word;
        } else if (c.isDigit()) {
            while (j < n && (sql[j].isDigit() || sql[j] == u'.'))
                ++j;
            t.kind = Token::Number;
        } else {
            t.kind = Token::Punct;
        }
        t.text = sql.mid(i, j - i);
        i = j;
        out.append(t);
    }
    out.append(Token());
    return out;
}

// The first keyword of a statement, upper-cased, past blanks, comments and
// the empty statements SQLite passes over (";").
QString firstWord(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (isBlank(sql[i]) || sql[i] == u';')
            ++i;
        else if (SqlCommentAt(sql, i, kSqliteRules))
            i = SqlSkipNonCode(sql, i, kSqliteRules);
        else
            break;
    }
    // The word at i. It is empty when the text starts with "(", a quote or other punctuation, and
    // executeSpecial then leaves the statement to SQLite.
    qsizetype j = i;
    while (j < n && isWordChar(sql[j]))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

// The types named in refusal messages; mapType accepts more spellings than these.
const char *kTypeList =
    "Varchar(n), Memo, Blob, Numeric(p,s), Integer, Double, Float, DateTime, Date, Currency, Logical, General";

// C of the given width (254 when none).
void characterField(FieldSpec *s, const QList<int> &args)
{
    s->type = 'C';
    s->length = args.isEmpty() ? 254 : args[0];
    // Char(300) or Char(0) throws; the width is never cut down to fit.
    if (s->length < 1 || s->length > 254)
        throw EDatabaseError(QStringLiteral("Column %1: a DBF character field is 1 to 254 characters wide, not %2")
                                 .arg(s->name)
                                 .arg(s->length));
}

// N, or F for the floating types (dBase III has only N), of the given width
// and decimals.
void numberField(FieldSpec *s, const QString &t, const QList<int> &args, bool dbase3)
{
    // Any spelling starting "double" counts as floating. Numeric alone gives N 18.0, Numeric(10,2)
    // gives N 10.2, and Float alone gives F 20.10 (N 20.10 under dBase III). Float(8) gives F 8.0,
    // because decimals default to 10 only when there is no size at all.
    const bool floating = t == "float" || t == "real" || t.startsWith(QLatin1String("double"));
    s->type = floating && !dbase3 ? 'F' : 'N';
    s->length = args.isEmpty() ? (floating ? 20 : 18) : args[0];
    s->decimals = args.size() > 1 ? args[1] : (args.isEmpty() && floating ? 10 : 0);
    if (s->length < 1 || s->length > 20)
        throw EDatabaseError(QStringLiteral("Column %1: a DBF number field is 1 to 20 characters wide, not %2")
                                 .arg(s->name)
                                 .arg(s->length));
    // Decimals must leave two places in the width: Numeric(5,3) passes, Numeric(4,3) throws. Zero
    // decimals pass at any width.
    if (s->decimals < 0 || s->decimals > 15 || (s->decimals > 0 && s->decimals > s->length - 2))
        throw EDatabaseError(QStringLiteral("Column %1: %2 decimals do not fit a number field %3 wide")
                                 .arg(s->name)
                                 .arg(s->decimals)
                                 .arg(s->length));
}

// The type is simplified and lower-cased, so "DOUBLE  PRECISION" matches. The sized types
// (character, number, double with a size) are tried first. After them, any size throws, and the
// fixed-width types depend on the format.
FieldSpec mapType(const QString &column, const QString &typeName, const QList<int> &args, Format format)
{
    const QString t = typeName.simplified().toLower();
    const bool vfp = format == Format::VisualFoxPro;
    const bool dbase3 = format == Format::DBase3;
    // Memo-like fields (M, B or P, G) are 4 wide in Visual FoxPro and 10 wide in the other
    // formats.
    const int memoWidth = vfp ? 4 : 10;
    FieldSpec s;
    s.name = column;
    auto tooMany = [&](int max) {
        if (args.size() > max)
            throw EDatabaseError(
                QStringLiteral("The type %1 of column %2 takes at most %3 sizes").arg(typeName, column).arg(max));
    };
    auto needs = [&](const QString &what) {
        throw EDatabaseError(QStringLiteral("Column %1: the type %2 needs %3; a %4 table cannot hold it")
                                 .arg(column, typeName, what, formatName(format)));
    };
    // The type words come joined with single blanks, so the two words "character varying" match as
    // one entry.
    static const QSet<QString> chars = {"char",      "character", "varchar",           "nchar",  "nvarchar", "varchar2",
                                        "nvarchar2", "string",    "character varying", "text(n)"};
    if (chars.contains(t)) {
        tooMany(1);
        characterField(&s, args);
        return s;
    }
    // Double(12,3) goes to numberField and becomes F 12.3. A double with no size is handled
    // further down.
    if (t == "numeric" || t == "decimal" || t == "number" || t == "float" || t == "real"
        || ((t == "double" || t == "double precision") && !args.isEmpty())) {
        tooMany(2);
        numberField(&s, t, args, dbase3);
        return s;
    }
    // From here on a size is an error: Integer(5) throws.
    if (!args.isEmpty())
        throw EDatabaseError(QStringLiteral("The type %1 of column %2 takes no size").arg(typeName, column));
    if (t == "integer" || t == "int" || t == "smallint") {
        if (vfp) {
            s.type = 'I';
            s.length = 4;
        } else {
            s.type = 'N';
            s.length = 11;
        }
        return s;
    }
    // Bigint becomes N 20 in every format, Visual FoxPro included.
    if (t == "bigint") {
        s.type = 'N';
        s.length = 20;
        return s;
    }
    if (t == "double" || t == "double precision") {
        if (vfp) {
            s.type = 'B';
            s.length = 8;
        } else {
            s.type = dbase3 ? 'N' : 'F';
            s.length = 20;
            s.decimals = 10;
        }
        return s;
    }
    // Visual FoxPro gets its 8-byte Y field; the other formats get N 20.4.
    if (t == "currency" || t == "money") {
        if (vfp) {
            s.type = 'Y';
            s.length = 8;
        } else {
            s.type = 'N';
            s.length = 20;
            s.decimals = 4;
        }
        return s;
    }
    if (t == "date") {
        s.type = 'D';
        s.length = 8;
        return s;
    }
    // Only Visual FoxPro holds T fields. In any other format, needs() throws and the line after it
    // is never reached.
    if (t == "datetime" || t == "timestamp") {
        if (!vfp)
            needs(QStringLiteral("the Visual FoxPro format (choose it as the DBF format of the logon), or use Date"));
        s.type = 'T';
        s.length = 8;
        return s;
    }
    if (t == "logical" || t == "boolean" || t == "bool" || t == "bit") {
        s.type = 'L';
        s.length = 1;
        return s;
    }
    if (t == "memo" || t == "text" || t == "clob" || t == "ntext" || t == "longtext") {
        s.type = 'M';
        s.length = memoWidth;
        return s;
    }
    // dBase III throws here. dBase IV gets B and the other formats get P.
    if (t == "blob" || t == "binary" || t == "varbinary" || t == "image" || t == "longblob" || t == "bytea") {
        if (dbase3)
            needs(QStringLiteral("a binary memo, which dBase III lacks (use dBase IV or FoxPro)"));
        s.type = format == Format::DBase4 ? 'B' : 'P';
        s.length = memoWidth;
        return s;
    }
    if (t == "general" || t == "ole" || t == "object") {
        if (dbase3)
            needs(QStringLiteral("a binary memo, which dBase III lacks (use dBase IV or FoxPro)"));
        s.type = 'G';
        s.length = memoWidth;
        return s;
    }
    // Any type not matched above ends here, and the message lists kTypeList.
    throw EDatabaseError(QStringLiteral("Column %1 has the type %2, which a DBF table cannot hold; the types are %3")
                             .arg(column, typeName, QLatin1String(kTypeList)));
}

// The name becomes a file name. A blank name, ".", "..", control characters, path separators,
// wildcards, ":", "|", "<", ">" and double quotes all throw. Otherwise the name comes back
// unchanged.
QString validTableName(const QString &name)
{
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw EDatabaseError(QStringLiteral("A DBF table needs a name"));
    for (QChar c : name) {
        if (c.unicode() < 0x20 || bad.contains(c))
            throw EDatabaseError(
                QStringLiteral("The table name %1 holds the character '%2', which a file name cannot hold")
                    .arg(name, QString(c)));
    }
    return name;
}

// The column definitions of CREATE TABLE, split at top-level commas; pos is
// on the token after "(" and nothing but ";" may follow the list.
QList<QList<Token>> columnDefinitions(const QList<Token> &tk, qsizetype pos, const QString &name)
{
    auto refuse = [](const QString &m) { throw EDatabaseError(m); };
    QList<QList<Token>> items;
    QList<Token> cur;
    // depth counts nested "(", so the comma in Numeric(10,2) stays inside its column. The first
    // ")" at depth 0 closes the list. Example: "(a Numeric(10,2), b Date)" gives [a Numeric ( 10 ,
    // 2 )] and [b Date].
    int depth = 0;
    for (;; ++pos) {
        const Token &t = tk[pos];
        // Reaching End before the closing ")" means the list is never closed, as in "CREATE TABLE
        // t (a Date".
        if (t.kind == Token::End)
            refuse(QStringLiteral("The column list of CREATE TABLE %1 is not closed").arg(name));
        if (t.isPunct('('))
            ++depth;
        if (t.isPunct(')')) {
            if (depth == 0)
                break;
            --depth;
        }
        if (t.isPunct(',') && depth == 0) {
            items.append(cur);
            cur.clear();
            continue;
        }
        cur.append(t);
    }
    // The last column is added after the loop. "()" gives one empty item, which columnSpec
    // refuses.
    items.append(cur);
    ++pos;
    // Only ";" may follow the list. Anything else, such as WITHOUT ROWID or a second statement,
    // throws.
    while (tk[pos].isPunct(';'))
        ++pos;
    if (tk[pos].kind != Token::End) {
        refuse(QStringLiteral("CREATE TABLE %1: \"%2\" after the column list is not supported on DBF tables (no table "
                              "options, one statement at a time)")
                   .arg(name, tk[pos].text));
    }
    return items;
}

// One column definition of CREATE TABLE ("NAME Varchar(20)"): its field,
// or the refusal of what a DBF table cannot honour. names: the upper-case
// names so far.
FieldSpec columnSpec(const QList<Token> &item, const QString &table, QSet<QString> *names, Format format)
{
    auto refuse = [](const QString &m) { throw EDatabaseError(m); };
    if (item.isEmpty())
        refuse(QStringLiteral("CREATE TABLE %1 has an empty column definition").arg(table));
    const Token &first = item[0];
    // A table constraint is refused. CONSTRAINT x PRIMARY KEY gets the primary-key message; every
    // other constraint gets the generic one.
    if (first.is("CONSTRAINT") || first.is("PRIMARY") || first.is("UNIQUE") || first.is("CHECK")
        || first.is("FOREIGN")) {
        const bool key = first.is("PRIMARY") || (first.is("CONSTRAINT") && item.size() > 2 && item[2].is("PRIMARY"));
        refuse(key ? QStringLiteral("DBF tables cannot have a primary key: no index file enforces it. Create table %1 "
                                    "without the key; nothing was created.")
                         .arg(table)
                   : QStringLiteral("DBF tables cannot have table constraints (%1); nothing was created.")
                         .arg(first.text));
    }
    if (!first.isName())
        refuse(QStringLiteral("CREATE TABLE %1: a column definition starts with \"%2\"").arg(table, first.text));
    const QString column = first.text;
    qsizetype i = 1;
    QStringList typeWords;
    // Type words run up to the first token that is not a bare word, or up to a constraint keyword.
    // Example: "double precision NOT NULL" gives the type words "double precision".
    while (i < item.size() && item[i].kind == Token::Word && !item[i].is("NOT") && !item[i].is("NULL")
           && !item[i].is("DEFAULT") && !item[i].is("PRIMARY") && !item[i].is("UNIQUE") && !item[i].is("CHECK")
           && !item[i].is("REFERENCES") && !item[i].is("CONSTRAINT") && !item[i].is("COLLATE")
           && !item[i].is("GENERATED") && !item[i].is("AS"))
        typeWords << item[i++].text;
    QList<int> args;
    // Sizes are whole Numbers between "(" and ")" with commas passed over. "10.5" fails toInt and
    // throws, and MAX gets the Memo hint.
    if (i < item.size() && item[i].isPunct('(')) {
        ++i;
        while (i < item.size() && !item[i].isPunct(')')) {
            if (item[i].kind == Token::Number) {
                bool ok = false;
                args << item[i].text.toInt(&ok);
                if (!ok)
                    refuse(QStringLiteral("Column %1: the size %2 is not a whole number").arg(column, item[i].text));
            } else if (item[i].is("MAX")) {
                refuse(QStringLiteral("Column %1: a DBF field has a fixed width; use Memo for long text").arg(column));
            } else if (!item[i].isPunct(',')) {
                refuse(QStringLiteral("Column %1: \"%2\" is not a size").arg(column, item[i].text));
            }
            ++i;
        }
        if (i >= item.size())
            refuse(QStringLiteral("Column %1: the size is not closed").arg(column));
        ++i;
    }
    if (typeWords.isEmpty())
        refuse(QStringLiteral("Column %1 of table %2 needs a type; the types are %3")
                   .arg(column, table, QLatin1String(kTypeList)));
    // After the type and size only NULL may stand. NOT NULL, PRIMARY and DEFAULT throw with their
    // own messages; any other word, such as UNIQUE, gets the generic one.
    for (; i < item.size(); ++i) {
        if (item[i].is("NULL"))
            continue;
        if (item[i].is("NOT") && i + 1 < item.size() && item[i + 1].is("NULL"))
            refuse(QStringLiteral("DBF fields cannot refuse empty values: NOT NULL on column %1 is not supported; "
                                  "nothing was created.")
                       .arg(column));
        if (item[i].is("PRIMARY"))
            refuse(QStringLiteral("DBF tables cannot have a primary key: no index file enforces it. Create table %1 "
                                  "without the key; nothing was created.")
                       .arg(table));
        if (item[i].is("DEFAULT"))
            refuse(QStringLiteral(
                       "DBF fields have no default values: DEFAULT on column %1 is not supported; nothing was created.")
                       .arg(column));
        refuse(QStringLiteral("Column %1: \"%2\" is not supported on DBF tables; nothing was created.")
                   .arg(column, item[i].text));
    }
    // A field name is at most 10 characters, all of them ASCII from "!" up to 0x7F.
    if (column.size() > 10)
        refuse(
            QStringLiteral("The field name %1 is longer than 10 characters, the limit of DBF field names").arg(column));
    for (QChar c : column) {
        if (c.unicode() > 127 || c.unicode() < 0x21)
            refuse(QStringLiteral(
                       "The field name %1 holds the character '%2'; DBF field names are plain ASCII without blanks")
                       .arg(column, QString(c)));
    }
    // names is shared by all the columns of one statement and holds upper-cased names, so "Name"
    // and "NAME" clash.
    if (names->contains(column.toUpper()))
        refuse(QStringLiteral("Table %1 names the column %2 twice").arg(table, column.toUpper()));
    names->insert(column.toUpper());
    return mapType(column, typeWords.join(QLatin1Char(' ')), args, format);
}

// A .dbf file of that base name, in any letter case.
bool dbfFileExists(const QDir &dir, const QString &name)
{
    // The base name and the suffix are compared in any letter case, so ORDERS.DBF blocks "orders".
    // For "a.b.dbf" the base name is "a.b".
    for (const QString &entry : dir.entryList(QDir::Files)) {
        const QFileInfo e(entry);
        if (e.completeBaseName().compare(name, Qt::CaseInsensitive) == 0
            && e.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// pos starts on the token after TABLE. Every check runs before any file exists, so a refusal
// leaves nothing behind. Only the existence of the file or table is checked just before the file
// is written.
void createTable(ConnectionState *state, const QList<Token> &tk, qsizetype pos)
{
    auto refuse = [](const QString &m) { throw EDatabaseError(m); };
    bool ifNotExists = false;
    // IF NOT EXISTS changes only one case: when the table is already there, the call returns
    // quietly.
    if (tk[pos].is("IF") && tk[pos + 1].is("NOT") && tk[pos + 2].is("EXISTS")) {
        ifNotExists = true;
        pos += 3;
    }
    if (!tk[pos].isName())
        refuse(QStringLiteral("CREATE TABLE needs a table name"));
    QString name = tk[pos++].text;
    // "main.t" is read as t. Any other schema prefix throws.
    if (tk[pos].isPunct('.')) {
        if (!tk[pos + 1].isName())
            refuse(QStringLiteral("CREATE TABLE needs a table name"));
        if (name.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
            refuse(QStringLiteral("DBF tables have no schemas: create the table as %1 without %2.")
                       .arg(tk[pos + 1].text, name));
        name = tk[pos + 1].text;
        pos += 2;
    }
    // Called only for its throw; the name it returns is not used.
    validTableName(name);
    if (tk[pos].is("AS"))
        refuse(QStringLiteral(
            "CREATE TABLE ... AS SELECT is not supported on DBF tables; create the table, then INSERT ... SELECT"));
    if (!tk[pos].isPunct('('))
        refuse(QStringLiteral("CREATE TABLE %1 needs its column list in parentheses").arg(name));
    ++pos;

    const QList<QList<Token>> items = columnDefinitions(tk, pos, name);

    // A key is the problem to name first: its columns also carry NOT NULL.
    for (const QList<Token> &item : items) {
        for (const Token &t : item) {
            if (t.is("PRIMARY"))
                refuse(QStringLiteral("DBF tables cannot have a primary key: no index file enforces it. Create table "
                                      "%1 without the key; nothing was created.")
                           .arg(name));
        }
    }

    QList<FieldSpec> specs;
    QSet<QString> names;
    for (const QList<Token> &item : items)
        specs.append(columnSpec(item, name, &names, state->format));

    // The table is its file: an existing file or table of that name wins.
    const QDir dir(state->folder);
    // Both the database's names (in any case) and the folder's .dbf files count as taken.
    if (tableExists(state->db, name) || dbfFileExists(dir, name)) {
        if (ifNotExists)
            return;
        refuse(QStringLiteral("Table %1 already exists in %2").arg(name, QDir::toNativeSeparators(state->folder)));
    }
    const QString path = dir.filePath(name + QStringLiteral(".dbf"));
    DbfTable::create(path, state->format, specs);
    // The new files stay whatever the transaction does: a ROLLBACK is refused.
    state->writtenInTransaction = true;
    // When the virtual table cannot be created, the new files are removed and the same exception
    // goes on.
    try {
        execInternal(state,
                     QStringLiteral("CREATE VIRTUAL TABLE %1 USING dbf(%2)").arg(quoteIdent(name), sqlString(path)));
    } catch (...) {
        // No half-made table left behind.
        if (auto t = DbfTable::open(path))
            t->removeFiles();
        throw;
    }
}

// The table of the folder SQLite would drop for sql, as its authorizer names
// it while the statement is prepared; empty for any other statement. A
// statement that does not prepare fails again, with its message, when it runs.
QString tableToDrop(ConnectionState *state, const QString &sql)
{
    // dropProbe points at this local only while the statement prepares; the module's authorizer
    // writes the table name into it. It must be reset before name goes out of scope. The prepare's
    // result is ignored.
    QString name;
    state->dropProbe = &name;
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(state->db, text.constData(), int(text.size()), &st, nullptr);
    sqlite3_finalize(st);
    state->dropProbe = nullptr;
    return name;
}

}

// Clearing the lists makes a second attach on the same connection start its refusals afresh.
void DbfEngine::attach(sqlite3 *db, const QString &folder, Format createFormat)
{
    const QFileInfo fi(folder);
    if (folder.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Please choose DBF path."));
    if (!fi.isDir())
        throw EDatabaseError(QStringLiteral("Path %1 not exists.").arg(folder));
    ConnectionState *state = registerModule(db);
    state->folder = fi.absoluteFilePath();
    state->format = createFormat;
    state->skipped.clear();
    state->refused.clear();
    const QDir dir(state->folder);
    // Files are handled in name order. When two files give the same table name in different letter
    // cases, the first one read wins and the later one is refused.
    QStringList entries = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &entry : entries) {
        const QFileInfo e(entry);
        if (e.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0)
            continue;
        const QString name = e.completeBaseName();
        // Catches a second file whose name differs only in case, and any name the database already
        // uses.
        if (tableExists(db, name)) {
            state->refused.append({name, entry, QStringLiteral("another file already gives the table %1").arg(name)});
            state->skipped << QStringLiteral("%1: %2").arg(entry, state->refused.last().reason);
            continue;
        }
        // A file that fails is recorded with its message, and the other files are still attached.
        try {
            execInternal(state,
                         QStringLiteral("CREATE VIRTUAL TABLE %1 USING dbf(%2)")
                             .arg(quoteIdent(name), sqlString(dir.filePath(entry))));
        } catch (const Exception &ex) {
            state->refused.append({name, entry, ex.message()});
            state->skipped << QStringLiteral("%1: %2").arg(entry, ex.message());
        }
    }
    // A file that is not shown as a table says why in the log.
    if (g_warningLogger)
        for (const QString &line : std::as_const(state->skipped))
            g_warningLogger(QStringLiteral("DBF folder %1: %2").arg(QDir::toNativeSeparators(state->folder), line));
}

// A null logger turns the logging off. It applies to every later attach on any connection.
void DbfEngine::setWarningLogger(void (*logger)(const QString &text))
{
    g_warningLogger = logger;
}

// Qt's SQLite driver hands out its handle as a QVariant holding a sqlite3*. Any other driver, or a
// closed connection, gives null.
sqlite3 *DbfEngine::handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

void DbfEngine::attach(const QSqlDatabase &db, const QString &folder, const QString &formatOption)
{
    sqlite3 *h = handleOf(db);
    if (!h)
        throw EDatabaseError(QStringLiteral("The DBF engine needs an open SQLite connection"));
    attach(h, folder, formatFromOption(formatOption));
}

// Only CREATE, ALTER, ROLLBACK and DROP are looked at. A connection with no DBF state always
// returns false.
bool DbfEngine::executeSpecial(sqlite3 *db, const QString &sql)
{
    // Most statements are queries and row changes: leave them at the first word.
    const QString first = firstWord(sql);
    if (first != QLatin1String("CREATE") && first != QLatin1String("ALTER") && first != QLatin1String("ROLLBACK")
        && first != QLatin1String("DROP"))
        return false;
    ConnectionState *state = stateOf(db);
    if (!state)
        return false;
    // tables is keyed by lower-cased name. checkDroppable throws with the reason; otherwise false
    // lets SQLite drop the table.
    if (first == QLatin1String("DROP")) {
        // SQLite reports a failed drop of a virtual table without its reason:
        // the checks are made here first, with it (the drop makes them again).
        if (DbfTable *t = state->tables.value(tableToDrop(state, sql).toLower()))
            t->checkDroppable();
        return false;
    }
    // tokenize throws on an unclosed quote.
    const QList<Token> tk = tokenize(sql);
    qsizetype pos = 0;
    while (tk[pos].isPunct(';'))
        ++pos;
    // ROLLBACK is refused only inside an open transaction after a CREATE TABLE has set the flag.
    // Outside a transaction it goes to SQLite.
    if (tk[pos].is("ROLLBACK")) {
        if (state->writtenInTransaction && !sqlite3_get_autocommit(db))
            throw EDatabaseError(
                QStringLiteral("ROLLBACK cannot undo changes to DBF tables: they are written to the files at once. "
                               "The changes stay; end the transaction with COMMIT"));
        return false;
    }
    if (tk[pos].is("CREATE")) {
        ++pos;
        if (tk[pos].is("TEMP") || tk[pos].is("TEMPORARY"))
            return false; // asked for as temporary: SQLite's own
        if (tk[pos].is("TABLE")) {
            createTable(state, tk, pos + 1);
            return true;
        }
        if (tk[pos].is("UNIQUE") || tk[pos].is("INDEX"))
            throw EDatabaseError(QStringLiteral(
                "Indexes of DBF tables are not supported here: CREATE INDEX did not run and no index was created"));
        if (tk[pos].is("VIEW"))
            throw EDatabaseError(QStringLiteral("DBF folders cannot hold views: CREATE VIEW did not run"));
        if (tk[pos].is("TRIGGER"))
            throw EDatabaseError(QStringLiteral("DBF tables cannot have triggers: CREATE TRIGGER did not run"));
        if (tk[pos].is("VIRTUAL"))
            throw EDatabaseError(
                QStringLiteral("CREATE VIRTUAL TABLE is not supported on a DBF folder; use CREATE TABLE"));
        return false;
    }
    // Any statement starting with ALTER is refused, whatever it alters.
    if (tk[pos].is("ALTER"))
        throw EDatabaseError(QStringLiteral("ALTER TABLE is not supported on DBF tables: the table was not changed"));
    return false;
}

bool DbfEngine::executeSpecial(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *h = handleOf(db);
    return h ? executeSpecial(h, sql) : false;
}

// Empty when the connection has no DBF state.
QString DbfEngine::lastRefusal(sqlite3 *db)
{
    ConnectionState *s = stateOf(db);
    return s ? s->lastRefusal : QString();
}

// Example: "no such table: main.Orders" captures Orders. That name is matched in any case against
// the refused files, and the file, the folder and the reason are added to the message. Any other
// message comes back unchanged.
QString DbfEngine::explainFailure(sqlite3 *db, const QString &message)
{
    static const QRegularExpression missing(QStringLiteral("no such table: (?:main\\.)?(\\S+)"));
    const QRegularExpressionMatch m = missing.match(message);
    ConnectionState *s = m.hasMatch() ? stateOf(db) : nullptr;
    if (!s)
        return message;
    for (const ConnectionState::Refused &r : std::as_const(s->refused)) {
        if (r.table.compare(m.captured(1), Qt::CaseInsensitive) == 0)
            return QStringLiteral("%1. The file %2 of the DBF folder %3 is not shown as a table: %4")
                .arg(message, r.file, QDir::toNativeSeparators(s->folder), r.reason);
    }
    return message;
}

// The "file: reason" lines of the last attach; empty when the connection has no DBF state.
QStringList DbfEngine::skippedFiles(sqlite3 *db)
{
    ConnectionState *s = stateOf(db);
    return s ? s->skipped : QStringList();
}

}
