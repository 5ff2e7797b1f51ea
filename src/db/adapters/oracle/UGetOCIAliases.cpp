/*
 * Lists the net service aliases in tnsnames.ora text. TnsScanner splits the text into identifiers,
 * one-character symbols and quoted runs, and counts lines as it goes. TnsParser walks those tokens
 * and tracks parenthesis depth, so only top-level names that come before an '=' become aliases. An
 * IFILE entry makes the same parser read the named file, so its visited-file and seen-name sets
 * cover the whole include tree. GetOCIAliases applies this to the file found by GetTnsNamesPath.
 */
#include "db/adapters/oracle/UGetOCIAliases.h"

#include "db/adapters/oracle/UOraUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// Included files may include others; a cycle or a runaway chain stops here.
constexpr int kMaxIncludeDepth = 8;

// line counts from 0 and is the line where the token starts. An End token has empty text.
struct TnsToken {
    enum Kind { Ident, Symbol, Quoted, End };
    Kind kind = End;
    QString text;
    int line = 0;
};

// Identifiers are runs of letters, digits, '_' and '$'; "-" and "." are
// symbols of their own so that the alias rules can join them; "#" starts a
// comment to the end of the line; quoted texts are single tokens.
class TnsScanner {
public:
    // Only a reference to the text is kept, so the string must outlive the scanner. In ParseText
    // the scanner is local and the text is the caller's argument, so it does.
    explicit TnsScanner(const QString &text) : m_text(text) {}

    TnsToken Next()
    {
        skipBlanksAndComments();
        TnsToken t;
        t.line = m_line;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        if (isIdentChar(c)) {
            const int start = m_pos;
            while (m_pos < m_text.size() && isIdentChar(m_text.at(m_pos)))
                ++m_pos;
            t.kind = TnsToken::Ident;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        // An unclosed quote runs to the end of the text and still gives one Quoted token, with its
        // quotes included.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int start = m_pos++;
            while (m_pos < m_text.size() && m_text.at(m_pos) != c) {
                if (m_text.at(m_pos) == QLatin1Char('\n'))
                    ++m_line;
                ++m_pos;
            }
            if (m_pos < m_text.size())
                ++m_pos;
            t.kind = TnsToken::Quoted;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        ++m_pos;
        t.kind = TnsToken::Symbol;
        t.text = QString(c);
        return t;
    }

    // Reads the next token, then restores the position and line, so the following Next returns the
    // same token.
    TnsToken Peek()
    {
        const int pos = m_pos, line = m_line;
        TnsToken t = Next();
        m_pos = pos;
        m_line = line;
        return t;
    }

    // The raw rest of the current line, without its comment (which the next
    // token skips).
    QString RestOfLine()
    {
        // Stops before the newline or '#', leaving both for the next token to consume or skip.
        const int start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n') && m_text.at(m_pos) != QLatin1Char('#'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    void SkipLine() { RestOfLine(); }

private:
    static bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

    void skipBlanksAndComments()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\n')) {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace() || c == QChar(0xFEFF)) {
                ++m_pos;
            } else if (c == QLatin1Char('#')) {
                while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('\n'))
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    const QString &m_text;
    int m_pos = 0;
    int m_line = 0;
};

// Example: '  "C:/ora/x.ora" ' is trimmed, its matching quotes are stripped, and it becomes
// C:/ora/x.ora. A lone quote character stays as it is.
QString unquotePath(QString path)
{
    path = path.trimmed();
    if (path.size() >= 2 && (path.startsWith(QLatin1Char('"')) || path.startsWith(QLatin1Char('\'')))
        && path.endsWith(path.at(0)))
        path = path.mid(1, path.size() - 2).trimmed();
    return path;
}

class TnsParser {
public:
    QStringList result;

    void ParseFile(const QString &fileName, int depth)
    {
        if (depth > kMaxIncludeDepth)
            return;
        // canonicalFilePath is empty for a file that does not exist. The visited set stops a file
        // that is included twice or in a cycle.
        const QString canonical = QFileInfo(fileName).canonicalFilePath();
        if (canonical.isEmpty() || m_visited.contains(canonical))
            return;
        m_visited.insert(canonical);
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromLocal8Bit(f.readAll());
        ParseText(text, QFileInfo(fileName).absolutePath(), depth);
    }

    void ParseText(const QString &text, const QString &baseFolder, int depth)
    {
        TnsScanner scanner(text);
        // level counts open parentheses; alias builds the current name from its pieces; names
        // holds the names seen before the next '='; previous is the last token's text, used to
        // join dotted names.
        int level = 0;
        QString alias;
        QStringList names;
        QString previous;
        for (TnsToken token = scanner.Next(); token.kind != TnsToken::End; token = scanner.Next()) {
            if (level == 0) {
                if (token.kind == TnsToken::Ident || token.text == QLatin1String("-")) {
                    // Example: the tokens ORCL . EXAMPLE . COM build ORCL.EXAMPLE.COM, while ORCL
                    // . WORLD builds ORCL. The '.' itself matches no branch and only sets
                    // previous.
                    if (previous == QLatin1String(".")) {
                        // ORCL.WORLD is the alias ORCL: the default domain is dropped.
                        if (token.text.compare(QLatin1String("WORLD"), Qt::CaseInsensitive) != 0)
                            alias += QLatin1Char('.') + token.text;
                    } else {
                        alias += token.text;
                    }
                } else if (token.text == QLatin1String(",")) {
                    // Several aliases may share one description: A, B = (...)
                    if (!alias.isEmpty())
                        names << alias;
                    alias.clear();
                } else if (token.text == QLatin1String("=")) {
                    if (!alias.isEmpty())
                        names << alias;
                    alias.clear();
                    // Only a lone IFILE name makes an include. With A, IFILE = ..., both names are
                    // listed as aliases.
                    const bool include =
                        names.size() == 1 && names.first().compare(QLatin1String("IFILE"), Qt::CaseInsensitive) == 0;
                    if (include) {
                        QString path = unquotePath(scanner.RestOfLine());
                        if (!path.isEmpty()) {
                            // A relative include path is resolved against the including file's
                            // folder, or against baseFolder for plain text.
                            if (QFileInfo(path).isRelative() && !baseFolder.isEmpty())
                                path = QDir(baseFolder).filePath(path);
                            ParseFile(path, depth + 1);
                        }
                    } else {
                        for (const QString &name : std::as_const(names))
                            add(name);
                        // A value that is not a description ends with its line;
                        // it must not run into the next alias.
                        const TnsToken next = scanner.Peek();
                        // Example: in X = somehost, the peeked token somehost is on the '=' line
                        // and is not '(', so the rest of the line is skipped from that point and
                        // somehost never becomes an alias.
                        if (next.kind != TnsToken::End && next.text != QLatin1String("(") && next.line == token.line)
                            scanner.SkipLine();
                    }
                    names.clear();
                } else if (token.text == QLatin1String("(")) {
                    ++level;
                } else if (token.text == QLatin1String(")")) {
                    // A stray ")" at the top must not hide every later alias.
                }
            } else {
                // Inside parentheses only the depth is tracked, so names in a description are
                // never taken as aliases. The matching ')' brings level back to 0.
                if (token.text == QLatin1String("("))
                    ++level;
                else if (token.text == QLatin1String(")"))
                    --level;
            }
            previous = token.text;
        }
    }

private:
    void add(const QString &name)
    {
        // Names are compared upper-cased, so orcl after ORCL is dropped and the first spelling is
        // kept.
        const QString key = name.toUpper();
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        result << name;
    }

    QSet<QString> m_visited;
    QSet<QString> m_seen;
};

}

QStringList ParseTnsNamesText(const QString &text, const QString &baseFolder)
{
    // Each call makes a new parser, so visited files and seen names do not carry over between
    // calls.
    TnsParser parser;
    parser.ParseText(text, baseFolder, 0);
    return parser.result;
}

QStringList ParseTnsNamesFile(const QString &fileName)
{
    TnsParser parser;
    parser.ParseFile(fileName, 0);
    return parser.result;
}

void GetOCIAliases(QStringList &aliases)
{
    const QString path = GetTnsNamesPath();
    // With neither a tnsnames.ora path nor a home, the caller's list is left untouched. With a
    // home but no file, the list ends up empty.
    if (path.isEmpty() && GetOracleHome().isEmpty())
        return;
    try {
        aliases.clear();
        if (!path.isEmpty())
            aliases = ParseTnsNamesFile(path);
    } catch (...) {
        // A broken file leaves the list as far as it was filled.
    }
}
