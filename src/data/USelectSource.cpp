/*
 * Checks whether a SELECT text reads rows from one table and maps its result columns to that
 * table's columns. tokenize reads the text with SqlSkipNonCode and SqlCommentAt, so quotes and
 * comments follow the session's rules, and it records each token's parenthesis depth.
 * ParseSelectSource walks the depth-0 tokens: an optional ALL, select items split at commas and
 * read by readItem, FROM with one table (optionally schema-qualified) and an optional alias, then
 * only filtering, sorting or limiting clauses. Any mismatch returns early with simple false,
 * keeping whatever was filled in. withExtraColumns later uses the recorded FROM offset to add
 * hidden columns.
 */
#include "data/USelectSource.h"

#include <QStringList>

namespace {

// Both parentheses of a pair get the depth outside them: in "count(x)", "count", "(" and ")" have
// depth 0 and "x" has depth 1.
struct Token {
    enum Kind { Word, Quoted, Literal, Symbol };
    Kind kind = Symbol;
    QString text; // word or symbol as typed; quoted: the name without quotes
    qsizetype pos = 0;
    qsizetype end = 0;
    int depth = 0; // parentheses around the token
};

// Digits count too, so a number such as 42 becomes a Word token.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Whether the quote or comment the one reader skipped from i to end is
// closed: one left open runs on over text added after it.
bool closedAt(const QString &s, qsizetype i, qsizetype end, const TSqlRules &rules)
{
    // A skip that stops before the end of the text has met its closer. Otherwise the skip is
    // repeated with a newline and a space appended: a closed quote or a line comment stops within
    // one character past the end, while an open quote or block comment runs on into the added
    // text.
    if (end < s.size())
        return true;
    const QString longer = s + QStringLiteral("\n ");
    return SqlSkipNonCode(longer, i, rules) <= s.size() + 1; // a line comment stops at the added line end
}

// The name inside a quoted name: a doubled closing quote stands for one.
QString unquoted(QStringView quoted)
{
    // Brackets close with "]" and keep inner brackets as they are; any other quote closes with
    // itself, and a doubled one collapses, so "a""b" gives a"b.
    const QChar close = quoted.front() == u'[' ? QChar(u']') : quoted.front();
    QString name = quoted.mid(1, quoted.size() - 2).toString();
    if (close != u']')
        name.replace(QString(2, close), QString(close));
    return name;
}

// The length of MySQL's executable comment opener at i ("/*!", "/*M!"),
// 0 if none; -1 for one that names a server version (whether it runs is
// the server's to say).
qsizetype executableOpener(const QString &s, qsizetype i, const TSqlRules &rules)
{
    if (rules.dialect != TSqlDialect::MySQL || SqlCommentAt(s, i, rules))
        return 0;
    const QStringView rest = QStringView(s).mid(i);
    const qsizetype length = rest.startsWith(u"/*!") ? 3 : rest.startsWith(u"/*M!") ? 4 : 0;
    if (length > 0 && length < rest.size() && rest[length].isDigit())
        return -1;
    return length;
}

// Tokens of the code, read by the one SQL reader under the session's rules;
// an empty list when a quote or comment is left open or the text cannot be
// read for sure.
QList<Token> tokenize(const QString &s, const TSqlRules &rules)
{
    QList<Token> tokens;
    int depth = 0;
    bool inExecutable = false;
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype opener = executableOpener(s, i, rules);
        // A comment that depends on the server version makes the whole text unreadable here, so
        // the caller sees an empty token list.
        if (opener < 0)
            return {};
        if (opener > 0 || (inExecutable && QStringView(s).mid(i).startsWith(u"*/"))) {
            inExecutable = opener > 0;
            i += opener > 0 ? opener : 2;
            continue;
        }
        Token t;
        t.pos = i;
        // Returns i when the text at i is code; otherwise it returns the end of the quote or
        // comment starting there.
        qsizetype next = SqlSkipNonCode(s, i, rules);
        if (next != i) {
            if (!closedAt(s, i, next, rules))
                return {};
            if (SqlCommentAt(s, i, rules)) {
                i = next;
                continue;
            }
            // A double quote opens a name except under MySQL without ANSI_QUOTES, where it opens a
            // string literal. Literal tokens keep no text.
            const bool name =
                c == u'`' || c == u'[' || (c == u'"' && (rules.dialect != TSqlDialect::MySQL || rules.ansiQuotes));
            t.kind = name ? Token::Quoted : Token::Literal;
            if (name)
                t.text = unquoted(QStringView(s).mid(i, next - i));
        } else if (isWordChar(c)) {
            t.kind = Token::Word;
            ++next;
            while (next < s.size() && isWordChar(s[next]))
                ++next;
            t.text = s.mid(i, next - i);
        } else {
            // Every other character is a one-character symbol, so "<=" becomes two tokens.
            t.kind = Token::Symbol;
            t.text = c;
            ++next;
            if (c == u')')
                --depth;
        }
        t.end = next;
        t.depth = depth;
        if (t.kind == Token::Symbol && c == u'(')
            ++depth;
        tokens << t;
        i = next;
    }
    // An executable comment still open at the end makes the text unreadable.
    return inExecutable ? QList<Token>() : tokens;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token &t, char16_t c)
{
    return t.kind == Token::Symbol && t.text.size() == 1 && t.text[0] == c;
}

bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

// Words that end a table reference instead of naming its alias.
bool isClauseWord(const Token &t)
{
    static const QStringList words = {
        QStringLiteral("where"),       QStringLiteral("order"),         QStringLiteral("limit"),
        QStringLiteral("offset"),      QStringLiteral("fetch"),         QStringLiteral("for"),
        QStringLiteral("group"),       QStringLiteral("having"),        QStringLiteral("union"),
        QStringLiteral("intersect"),   QStringLiteral("except"),        QStringLiteral("minus"),
        QStringLiteral("join"),        QStringLiteral("inner"),         QStringLiteral("left"),
        QStringLiteral("right"),       QStringLiteral("full"),          QStringLiteral("cross"),
        QStringLiteral("natural"),     QStringLiteral("window"),        QStringLiteral("on"),
        QStringLiteral("using"),       QStringLiteral("straight_join"), QStringLiteral("lateral"),
        QStringLiteral("tablesample"), QStringLiteral("with")};
    return t.kind == Token::Word && words.contains(t.text, Qt::CaseInsensitive);
}

// An aggregate call outside a sub-select: the result is not one row per table row.
bool callsAggregate(const QList<Token> &tk, qsizetype first, qsizetype last)
{
    static const QStringList aggregates = {QStringLiteral("count"),         QStringLiteral("sum"),
                                           QStringLiteral("min"),           QStringLiteral("max"),
                                           QStringLiteral("avg"),           QStringLiteral("total"),
                                           QStringLiteral("group_concat"),  QStringLiteral("string_agg"),
                                           QStringLiteral("array_agg"),     QStringLiteral("json_agg"),
                                           QStringLiteral("jsonb_agg"),     QStringLiteral("json_group_array"),
                                           QStringLiteral("json_arrayagg"), QStringLiteral("json_objectagg"),
                                           QStringLiteral("bool_and"),      QStringLiteral("bool_or"),
                                           QStringLiteral("every"),         QStringLiteral("bit_and"),
                                           QStringLiteral("bit_or"),        QStringLiteral("bit_xor"),
                                           QStringLiteral("stddev"),        QStringLiteral("variance"),
                                           QStringLiteral("listagg"),       QStringLiteral("xmlagg")};
    // Stopping one token early keeps the "(" test inside the item.
    for (qsizetype i = first; i + 1 < last; ++i) {
        if (isWord(tk[i], "select"))
            return false;
        if (tk[i].kind == Token::Word && aggregates.contains(tk[i].text, Qt::CaseInsensitive)
            && isSymbol(tk[i + 1], u'('))
            return true;
    }
    return false;
}

// One select-list item from its tokens.
TSelectItem readItem(const QList<Token> &tk, qsizetype first, qsizetype last)
{
    TSelectItem item;
    const qsizetype n = last - first;
    if (n == 1 && isSymbol(tk[first], u'*')) {
        item.kind = TSelectItem::Star;
        return item;
    }
    if (n == 3 && isName(tk[first]) && isSymbol(tk[first + 1], u'.') && isSymbol(tk[first + 2], u'*')) {
        item.kind = TSelectItem::Star;
        item.column = tk[first].text; // the qualifier, checked by the caller
        return item;
    }
    // [qualifier .]* name [[as] alias]
    qsizetype i = first;
    if (i >= last || !isName(tk[i]))
        return item;
    while (i + 2 < last && isSymbol(tk[i + 1], u'.') && isName(tk[i + 2]))
        i += 2;
    const Token &name = tk[i];
    ++i;
    QString alias;
    if (i < last && isWord(tk[i], "as"))
        ++i;
    if (i < last) {
        // After the name, at most one more name (the alias) may follow; "a + b" ends here as an
        // Expression.
        if (i + 1 != last || !isName(tk[i]))
            return item;
        alias = tk[i].text;
    }
    // NULL written as a word is a literal, not a column.
    if (name.kind == Token::Word && name.text.compare(u"null", Qt::CaseInsensitive) == 0)
        return item;
    item.kind = TSelectItem::Column;
    item.column = name.text;
    item.quoted = name.kind == Token::Quoted;
    item.outputName = alias.isEmpty() ? name.text : alias;
    return item;
}

} // namespace

TSelectSource ParseSelectSource(const QString &sql, const TSqlRules &rules)
{
    TSelectSource src;
    src.sql = sql;
    const QList<Token> tk = tokenize(sql, rules);
    if (tk.isEmpty() || !isWord(tk[0], "select"))
        return src;
    qsizetype i = 1;
    // ALL is the default row set, so it is skipped.
    if (i < tk.size() && isWord(tk[i], "all"))
        ++i;
    if (i < tk.size()
        && (isWord(tk[i], "distinct") || isWord(tk[i], "distinctrow") || isWord(tk[i], "top")
            || isWord(tk[i], "unique")))
        return src;
    // Select list up to the top-level FROM.
    qsizetype itemStart = i;
    qsizetype from = -1;
    // Only depth-0 tokens split items or end the list, so the comma in "coalesce(a, b)" and a FROM
    // inside a sub-select are passed over.
    for (; i < tk.size(); ++i) {
        const Token &t = tk[i];
        if (t.depth != 0)
            continue;
        // SELECT ... INTO writes rows elsewhere, so the result is not simple.
        if (isWord(t, "into"))
            return src;
        if (isWord(t, "from")) {
            from = i;
            break;
        }
        if (isSymbol(t, u',')) {
            if (callsAggregate(tk, itemStart, i))
                return src;
            src.items << readItem(tk, itemStart, i);
            itemStart = i + 1;
        }
    }
    // No top-level FROM, an empty last item (as in "select from t" or "select a, from t"), or an
    // aggregate in the last item ends parsing.
    if (from < 0 || from == itemStart || callsAggregate(tk, itemStart, from))
        return src;
    src.items << readItem(tk, itemStart, from);
    // Offset of the FROM keyword in the text, used by withExtraColumns.
    src.fromPos = tk[from].pos;
    // FROM [schema .] table [[as] alias]
    i = from + 1;
    if (i >= tk.size() || !isName(tk[i]) || isClauseWord(tk[i]))
        return src;
    QList<const Token *> parts{&tk[i]};
    while (i + 2 < tk.size() && isSymbol(tk[i + 1], u'.') && isName(tk[i + 2])) {
        i += 2;
        parts << &tk[i];
    }
    // Three name parts, or a "(" after the name, ends parsing.
    if (parts.size() > 2 || (i + 1 < tk.size() && isSymbol(tk[i + 1], u'(')))
        return src; // catalog.schema.table, or a table function
    // The exact slice of the original text, quotes kept, such as public."My T".
    src.tableText = sql.mid(parts.first()->pos, parts.last()->end - parts.first()->pos);
    src.table = parts.last()->text;
    src.tableQuoted = parts.last()->kind == Token::Quoted;
    if (parts.size() == 2)
        src.schema = parts.first()->text;
    ++i;
    QString alias;
    if (i < tk.size() && isWord(tk[i], "as"))
        ++i;
    if (i < tk.size() && isName(tk[i]) && !isClauseWord(tk[i])) {
        alias = tk[i].text;
        ++i;
    }
    // The rest may filter, sort and limit, nothing else.
    if (i < tk.size()) {
        const Token &t = tk[i];
        if (!(isWord(t, "where") || isWord(t, "order") || isWord(t, "limit") || isWord(t, "offset")
              || isWord(t, "fetch") || isSymbol(t, u';')))
            return src;
    }
    // Forbidden words nested in parentheses, such as a sub-select in WHERE, are allowed; only
    // depth-0 ones end parsing.
    for (; i < tk.size(); ++i) {
        const Token &t = tk[i];
        if (t.depth == 0
            && (isWord(t, "group") || isWord(t, "having") || isWord(t, "union") || isWord(t, "intersect")
                || isWord(t, "except") || isWord(t, "minus") || isWord(t, "window") || isWord(t, "into")))
            return src;
        // A semicolon followed by any token is taken as a second statement.
        if (t.depth == 0 && isSymbol(t, u';') && i + 1 < tk.size())
            return src; // a second statement
    }
    // A qualified star must name the alias when there is one, otherwise the table, ignoring case:
    // with "from t a", "t.*" makes the result not simple.
    for (const TSelectItem &item : std::as_const(src.items)) {
        if (item.kind == TSelectItem::Star && !item.column.isEmpty()
            && item.column.compare(alias.isEmpty() ? src.table : alias, Qt::CaseInsensitive) != 0)
            return src;
    }
    src.simple = true;
    return src;
}

// Inserts ", expr1, expr2 " before FROM in the given text, which must share this parse's FROM
// offset. For "select a from t" and "k", it returns "select a , k from t". The text comes back
// unchanged when there is no FROM or nothing to add.
QString TSelectSource::withExtraColumns(const QString &sql, const QStringList &expressions) const
{
    if (fromPos < 0 || expressions.isEmpty())
        return sql;
    return sql.left(fromPos) + QStringLiteral(", ") + expressions.join(QStringLiteral(", ")) + u' ' + sql.mid(fromPos);
}
