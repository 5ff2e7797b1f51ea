#include "lob/ULobExportSession.h"

#include <algorithm>

#include "db/UDBHelper.h"
#include "platform/Exceptions.h"
#include "shell/UMyIniFile.h"

// The task file's [Export] keys, in the order they are written.
const TTaskFileKey<TLobExportSession> TLobExportSession::Keys[] = {
    {"FromType", &TLobExportSession::FromType},
    {"Schema", &TLobExportSession::Schema},
    {"Table", &TLobExportSession::Table},
    {"Where", &TLobExportSession::Where, true},
    {"Query", &TLobExportSession::Query, true},
    {"LobField", &TLobExportSession::LobField},
    {"NameType", &TLobExportSession::NameType},
    {"NameField", &TLobExportSession::NameField},
    {"ExtType", &TLobExportSession::ExtType},
    {"ExtField", &TLobExportSession::ExtField},
    {"Ext", &TLobExportSession::Ext},
    {"UnloadFolder", &TLobExportSession::UnloadFolder},
    {"SubFolderCreateType", &TLobExportSession::SubFolderCreateType, false,
     &TLobExportSession::ReadSubFolderCreateType},
    {"SubCount", &TLobExportSession::SubCount},
    {"SubField", &TLobExportSession::SubField},
};

QString TLobExportSession::MruSubKey()
{
    return QStringLiteral("Software\\Kelvaron\\Quorvane\\ExportLobTasks");
}

TLobExportSession::TLobExportSession()
{
    MruList().SetSubKey(MruSubKey());
    SetFilter(QStringLiteral("Export Lob Task (*.elt)|*.elt"));
    SetDefaultExt(QStringLiteral("elt"));
}

void TLobExportSession::SetSubFolderCreateType(int value)
{
    SubFolderCreateType = (value == 1 || value == 2) ? value : 0;
}

void TLobExportSession::SaveToFile(const QString &fileName)
{
    CheckSavable(); // before the file is named and backed up
    TTaskSession::SaveToFile(fileName);
    WriteToIniFile(fileName);
}

void TLobExportSession::CheckSavable() const
{
    CheckKeysFit(Section, Keys, *this);
}

void TLobExportSession::WriteToIniFile(const QString &fileName) const
{
    TIniFile ini(AbsolutePath(fileName));
    WriteKeys(ini, Section, Keys, *this);
}

void TLobExportSession::LoadFromFile(const QString &fileName)
{
    TTaskSession::LoadFromFile(fileName);
    const QString path = AbsolutePath(fileName);
    const TMyIniFile ini(path);
    ReadKeys(ini, path, Section, Keys, *this);
}

void TLobExportSession::ReadSubFolderCreateType(const TIniFile &ini, const QString &fileName, const QString &section,
                                                TLobExportSession &session)
{
    const int value = ReadNumber(ini, fileName, section, QStringLiteral("SubFolderCreateType"), -1);
    if (value != -1)
        session.SetSubFolderCreateType(value);
    else // files of older versions kept only a yes/no switch
        session.SubFolderCreateType =
            ReadYesNo(ini, fileName, section, QStringLiteral("CreateSubFolder"), false) ? 1 : 0;
}

bool TLobExportSession::SameAs(const TTaskSession &other) const
{
    const auto *o = dynamic_cast<const TLobExportSession *>(&other);
    return o && SameKeys(Keys, *this, *o);
}

bool TLobExportSession::IsBlank() const
{
    return FileName().isEmpty() && (UnloadFolder.isEmpty() || UnloadFolder == SelectADirectory);
}

std::unique_ptr<TTaskSession> TLobExportSession::NewSession() const
{
    return std::make_unique<TLobExportSession>();
}

QString TLobExportSession::GetFromText() const
{
    if (FromType == 0)
        return QStringLiteral("From : ") + Table;
    if (FromType == 1)
        return QStringLiteral("From : ") + Query;
    return QString();
}

QString TLobExportSession::GetToText() const
{
    return QStringLiteral("To : ") + UnloadFolder;
}

QString TLobExportSession::GetDescription() const
{
    return GetFromText() + QStringLiteral("\r\n") + GetToText();
}

void TLobExportSession::RemoveTrailingSemicolon()
{
    if (Query.endsWith(u';'))
        Query.chop(1);
}

QString TLobExportSession::AddWhereClause(const QString &selectText) const
{
    const QString condition = Where.trimmed().toLower();
    if (condition.isEmpty())
        return selectText;
    if (condition.startsWith(QStringLiteral("where")) || condition.startsWith(QStringLiteral("limit")))
        return selectText + u' ' + Where;
    return selectText + QStringLiteral(" where ") + Where;
}

namespace {

// Skips blanks, comments and opening brackets from i on. MySQL runs the text
// of a "/*!" comment, so that text is read as part of the statement.
qsizetype SkipToWord(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace() || c == u'(' || c == u'{') {
            ++i;
        } else if ((c == u'-' && next == u'-') || c == u'#') {
            while (i < n && sql.at(i) != u'\n' && sql.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            qsizetype body = i + 2;
            if (body < n && sql.at(body) == u'M')
                ++body;
            if (body < n && sql.at(body) == u'!') {
                for (++body; body < n && sql.at(body).isDigit();)
                    ++body;
                i = body;
                continue;
            }
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return n;
            i = end + 2;
        } else {
            break;
        }
    }
    return i;
}

qsizetype WordEnd(const QString &sql, qsizetype i)
{
    while (i < sql.size() && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'_'))
        ++i;
    return i;
}

bool IsChangingKeyword(const QString &word)
{
    static const QStringList changing = {
        QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("merge"),
        QStringLiteral("upsert"), QStringLiteral("replace"), QStringLiteral("truncate"), QStringLiteral("drop"),
        QStringLiteral("create"), QStringLiteral("alter"), QStringLiteral("rename"), QStringLiteral("grant"),
        QStringLiteral("revoke"), QStringLiteral("deny"), QStringLiteral("comment"), QStringLiteral("load"),
        QStringLiteral("import"), QStringLiteral("refresh"), QStringLiteral("reindex"), QStringLiteral("vacuum"),
        QStringLiteral("cluster"), QStringLiteral("do"), QStringLiteral("attach"), QStringLiteral("detach"),
        // A read-only transaction lets these change the server or the session.
        QStringLiteral("set"), QStringLiteral("reset"), QStringLiteral("shutdown"), QStringLiteral("restart"),
        QStringLiteral("kill"), QStringLiteral("flush"), QStringLiteral("lock"), QStringLiteral("unlock"),
        QStringLiteral("install"), QStringLiteral("uninstall"), QStringLiteral("purge"), QStringLiteral("optimize"),
        QStringLiteral("repair"), QStringLiteral("checkpoint"), QStringLiteral("discard"), QStringLiteral("reassign"),
        QStringLiteral("security"), QStringLiteral("change"), QStringLiteral("stop"), QStringLiteral("xa")};
    return changing.contains(word);
}

// Words that may stand between EXPLAIN and the statement it explains.
bool IsExplainOption(const QString &word)
{
    static const QStringList options = {
        QStringLiteral("analyze"),    QStringLiteral("analyse"),     QStringLiteral("verbose"),
        QStringLiteral("query"),      QStringLiteral("plan"),        QStringLiteral("extended"),
        QStringLiteral("partitions"), QStringLiteral("format"),      QStringLiteral("json"),
        QStringLiteral("tree"),       QStringLiteral("traditional"), QStringLiteral("text"),
        QStringLiteral("xml"),        QStringLiteral("yaml"),        QStringLiteral("costs"),
        QStringLiteral("buffers"),    QStringLiteral("timing"),      QStringLiteral("summary"),
        QStringLiteral("settings"),   QStringLiteral("wal"),         QStringLiteral("generic_plan"),
        QStringLiteral("on"),         QStringLiteral("off"),         QStringLiteral("true"),
        QStringLiteral("false"),      QStringLiteral("for")};
    return options.contains(word);
}

// A PRAGMA given a value sets it (journal_mode changes the file even when
// the connection is query-only), except the few that take a table or index
// name to read about.
bool PragmaSetsAValue(const QString &sql, qsizetype i)
{
    static const QStringList reading = {QStringLiteral("table_info"),       QStringLiteral("table_xinfo"),
                                        QStringLiteral("table_list"),       QStringLiteral("index_info"),
                                        QStringLiteral("index_xinfo"),      QStringLiteral("index_list"),
                                        QStringLiteral("foreign_key_list"), QStringLiteral("foreign_key_check"),
                                        QStringLiteral("integrity_check"),  QStringLiteral("quick_check")};
    QString name;
    for (;;) { // schema.name
        i = SkipToWord(sql, i);
        const qsizetype end = WordEnd(sql, i);
        name = sql.mid(i, end - i).toLower();
        i = end;
        if (i >= sql.size() || sql.at(i) != u'.')
            break;
        ++i;
    }
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const bool value = i < sql.size() && (sql.at(i) == u'=' || sql.at(i) == u'(');
    return value && !reading.contains(name);
}

}

bool TLobExportSession::ChangesData(const QString &sql)
{
    qsizetype i = SkipToWord(sql, 0);
    qsizetype end = WordEnd(sql, i);
    QString word = sql.mid(i, end - i).toLower();
    if (word == u"explain" || word == u"describe" || word == u"desc") {
        // EXPLAIN ANALYZE runs the statement it explains.
        for (;;) {
            i = end;
            while (i < sql.size() && (sql.at(i) == u'=' || sql.at(i) == u',' || sql.at(i) == u')'))
                ++i;
            i = SkipToWord(sql, i);
            end = WordEnd(sql, i);
            word = sql.mid(i, end - i).toLower();
            if (word.isEmpty() || !IsExplainOption(word))
                break;
        }
        return IsChangingKeyword(word);
    }
    if (word == u"pragma")
        return PragmaSetsAValue(sql, end);
    // A text that does not start with a word cannot be judged: not run.
    return word.isEmpty() || IsChangingKeyword(word);
}

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

enum class TStatements { One, More, Unclosed };

// The ways a server may read quotes: the standard one (with PostgreSQL's
// dollar quotes), MySQL's (backslash escapes, "#" comments), and that of
// SQLite and SQL Server, where [...] is a name that may hold a quote.
enum class TQuoting { Standard, MySql, Brackets };

// How many statements the text holds; *firstEnd gets the place of the ";"
// that ends the first one (-1 when there is none).
TStatements StatementsIn(const QString &sql, TQuoting quoting, qsizetype *firstEnd = nullptr)
{
    const bool mysql = quoting == TQuoting::MySql;
    const qsizetype n = sql.size();
    bool separated = false;
    if (firstEnd)
        *firstEnd = -1;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
        } else if ((c == u'-' && next == u'-' && (!mysql || i + 2 >= n || sql.at(i + 2).unicode() <= u' '))
                   || (mysql && c == u'#')) {
            // MySQL takes "--" as a comment only before a blank.
            while (i < n && sql.at(i) != u'\n' && sql.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return TStatements::Unclosed;
            i = end + 2;
        } else if (c == u';') {
            if (firstEnd && !separated)
                *firstEnd = i;
            separated = true; // empty statements after it are no harm
            ++i;
        } else if (separated) {
            return TStatements::More;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            for (; j < n && sql.at(j) != c; ++j) {
                if (mysql && sql.at(j) == u'\\')
                    ++j;
            }
            if (j >= n)
                return TStatements::Unclosed;
            i = j + 1;
        } else if (quoting == TQuoting::Brackets && c == u'[') {
            const qsizetype end = sql.indexOf(u']', i + 1);
            if (end < 0)
                return TStatements::Unclosed;
            i = end + 1;
        } else if (quoting == TQuoting::Standard && c == u'$' && (i == 0 || !IsNameChar(sql.at(i - 1)))
                   && !next.isDigit()) {
            // A $tag$ ... $tag$ string; "$1" is a parameter.
            qsizetype j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            if (j < n && sql.at(j) == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                if (end < 0)
                    return TStatements::Unclosed;
                i = end + tag.size();
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return TStatements::One;
}

}

bool TLobExportSession::HasSecondStatement(const QString &sql)
{
    // Any reading may be the server's: a second statement in one of them
    // counts. A text that one reading cannot close (a MySQL backslash escape
    // read the standard way, a quote inside a [name]) is judged by the
    // others; a server reading it that way refuses it whole.
    bool closed = false;
    for (const TQuoting quoting : {TQuoting::Standard, TQuoting::MySql, TQuoting::Brackets}) {
        const TStatements found = StatementsIn(sql, quoting);
        if (found == TStatements::More)
            return true;
        closed = closed || found == TStatements::One;
    }
    return !closed;
}

namespace {

// The words of the text outside quotes and comments, read the MySQL way
// (backslash escapes, "#" comments, the text of "/*!" comments).
QStringList WordsOutsideQuotes(const QString &sql)
{
    QStringList words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if ((c == u'-' && next == u'-' && (i + 2 >= n || sql.at(i + 2).unicode() <= u' ')) || c == u'#') {
            while (i < n && sql.at(i) != u'\n' && sql.at(i) != u'\r')
                ++i;
        } else if (c == u'/' && next == u'*') {
            qsizetype body = i + 2;
            if (body < n && sql.at(body) == u'M')
                ++body;
            if (body < n && sql.at(body) == u'!') { // MySQL runs what this comment holds
                i = body + 1;
                continue;
            }
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype j = i + 1;
            for (; j < n && sql.at(j) != c; ++j) {
                if (sql.at(j) == u'\\')
                    ++j;
            }
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            const qsizetype end = WordEnd(sql, i);
            words << sql.mid(i, end - i).toLower();
            i = end;
        } else {
            ++i;
        }
    }
    return words;
}

}

bool TLobExportSession::WritesServerFiles(const QString &sql)
{
    const qsizetype start = SkipToWord(sql, 0);
    if (sql.mid(start, WordEnd(sql, start) - start).toLower() == u"copy")
        return true;
    const QStringList words = WordsOutsideQuotes(sql);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words.at(i) == u"into" && (words.at(i + 1) == u"outfile" || words.at(i + 1) == u"dumpfile"))
            return true;
    }
    return false;
}

QString TLobExportSession::WithoutEmptyTail(const QString &sql)
{
    // Both readings must see the statement end at the same ";" (an E'...'
    // string may hold "; --"), and one of them nothing but comments after it.
    qsizetype end = -1, mysqlEnd = -1;
    const TStatements standard = StatementsIn(sql, TQuoting::Standard, &end);
    const TStatements mysql = StatementsIn(sql, TQuoting::MySql, &mysqlEnd);
    if (end < 0 || end != mysqlEnd || (standard != TStatements::One && mysql != TStatements::One))
        return sql;
    // Only a comment needs cutting: further ";" are dropped as they always were.
    const QString tail = sql.mid(end + 1);
    if (std::any_of(tail.begin(), tail.end(), [](QChar c) { return c != u';' && !c.isSpace(); }))
        return sql.left(end + 1);
    return sql;
}

void TLobExportSession::CheckQueryReads() const
{
    if (ChangesData(Query))
        throw Exception(QStringLiteral("The export task's Query changes data or schema (or does not begin with a "
                                       "statement) and was not run (an export only reads data): %1")
                            .arg(Query));
    // A read-only transaction still lets these write files on the server's machine.
    if (WritesServerFiles(Query))
        throw Exception(QStringLiteral("The export task's Query writes a file on the database server (COPY, INTO "
                                       "OUTFILE or INTO DUMPFILE) and was not run (an export only reads data): %1")
                            .arg(Query));
    // Servers that take several statements in one text would run the others too.
    if (HasSecondStatement(Query))
        throw Exception(QStringLiteral("The export task's Query holds more than one statement (or a quote or comment "
                                       "that is never closed) and was not run (an export only reads data): %1")
                            .arg(Query));
}

void TLobExportSession::BuildQuery(const TDBHelper &helper, const QString &qualifiedTable)
{
    if (Query.isEmpty()) {
        QString sql = QStringLiteral("select ") + helper.QuoteIdentifier(LobField);
        if (NameType == 0)
            sql += u',' + helper.QuoteIdentifier(NameField);
        if (ExtType == 0)
            sql += u',' + helper.QuoteIdentifier(ExtField);
        if (SubFolderCreateType == 2)
            sql += u',' + helper.QuoteIdentifier(SubField);
        sql += QStringLiteral(" from ")
            + (qualifiedTable.isEmpty() ? helper.GetQualifiedName(Schema, Table) : qualifiedTable);
        Query = AddWhereClause(sql);
    }
    // A server that takes one statement only would count a comment after the ";" as a second one.
    Query = WithoutEmptyTail(Query);
    RemoveTrailingSemicolon();
}
