/*
 * Builds and runs the DDL for one table from a TTableInfo description. The output is a create
 * table statement with one line per column and an optional named primary-key constraint, then one
 * create index statement for each index that touches no key column. The lookup lists and the DB
 * helper are filled lazily by EnsureSetUp on the first call that needs them. The Get, Supports,
 * Map and ConvertNameCase methods give generic answers here. ExecuteSQL runs the statements
 * through the SQL executor, inside a transaction or savepoint on PostgreSQL and SQLite.
 */
#include "db/UTableCreator.h"

#include "db/UDBDictionary.h"
#include "db/UDBImportSettings.h"
#include "db/USqlExecutor.h"
#include "db/UTableInfo.h"
#include "platform/Exceptions.h"
#include "platform/UStrings.h"
#include "platform/dac/UniConnection.h"

#include <QRegularExpression>

namespace {
// Statements and column lines are joined with CR LF, also in the text GetSQLText returns.
const QString kCrLf = QStringLiteral("\r\n");
}

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::EnsureSetUp()
{
    // Runs once per object; because the flag is set first, a fill that throws part way is not
    // tried again.
    if (m_setUp)
        return;
    m_setUp = true;
    FillFieldTypes();
    FillLobTypes();
    m_quoteChars = {QStringLiteral("\""), QStringLiteral("["), QStringLiteral("]")};
    m_removedChars = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("#"),
                      QStringLiteral("$")};
    m_separatorChars = {QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("|"),     QStringLiteral("/"),
                        QStringLiteral("."), QStringLiteral(","),  QStringLiteral(";"),     QStringLiteral(":"),
                        QStringLiteral("-"), QStringLiteral("+"),  QStringLiteral("<br/>"), QStringLiteral("<br>")};
    // These are the full-width parentheses; NormalizeName turns them into '_', but CheckName does
    // not report them, nor the quote characters.
    m_wideParenChars = {QString(QChar(0xFF08)), QString(QChar(0xFF09))};
    // A configured default field type replaces the built-in one only when it is not empty.
    const QString configured = DBImportDefaultFieldType();
    if (!configured.isEmpty())
        m_defaultFieldType = configured;
    CreateDBHelper();
}

// Generic answers: the listed type passes through unchanged, no table suffix, index names per
// table, 255-character names, names kept in their case, no auto-increment, and default values, not
// null and indexes supported.
QString TTableCreator::MapFieldType(const QString &listedType) const
{
    return listedType;
}
QString TTableCreator::GetTableSuffix() const
{
    return QString();
}
bool TTableCreator::IsIndexNamePerTable() const
{
    return true;
}
int TTableCreator::GetMaxTableNameLength() const
{
    return 255;
}
int TTableCreator::GetMaxFieldNameLength() const
{
    return 255;
}
QString TTableCreator::ConvertNameCase(const QString &name) const
{
    return name;
}
bool TTableCreator::SupportsAutoIncrement() const
{
    return false;
}
bool TTableCreator::SupportsDefaultValue() const
{
    return true;
}
bool TTableCreator::SupportsNotNull() const
{
    return true;
}
bool TTableCreator::SupportsIndexes() const
{
    return true;
}

const QStringList &TTableCreator::FieldTypes()
{
    EnsureSetUp();
    return m_fieldTypes;
}

const QStringList &TTableCreator::LobTypes()
{
    EnsureSetUp();
    return m_lobTypes;
}

const QString &TTableCreator::DefaultFieldType()
{
    EnsureSetUp();
    return m_defaultFieldType;
}

TDBHelper *TTableCreator::DBHelper()
{
    EnsureSetUp();
    return m_dbHelper.get();
}

bool TTableCreator::ReadFlag(const QString &text)
{
    // Table descriptions come from the dictionaries: their flag texts read alike.
    return MetaDataTextToBool(text);
}

bool TTableCreator::IsNumberText(const QString &text)
{
    // Optional sign, digits with an optional fraction or a fraction after a leading point, then an
    // optional exponent: '-12', '3.', '.5' and '1e-3' match; '1,5' and '0x1F' do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

QString TTableCreator::QuotedDefault() const
{
    // Doubles each single quote and wraps the value, so O'Brien becomes 'O''Brien'.
    QString v = m_fieldInfo.DefaultValue;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString TTableCreator::NumberFlagDefault() const
{
    // For flag columns stored as numbers, 'true' and 'false' in any case become 1 and 0; anything
    // else must be a number or NULL, or UnquotedDefault throws.
    const QString v = m_fieldInfo.DefaultValue.toLower();
    if (v == QLatin1String("false"))
        return QStringLiteral("0");
    if (v == QLatin1String("true"))
        return QStringLiteral("1");
    return UnquotedDefault({QStringLiteral("NULL")});
}

// The default is returned unchanged when it is a number, matches a keyword starting with '^' as a
// case-insensitive pattern, or equals a plain keyword ignoring case; otherwise the thrown message
// lists only the plain keywords.
QString TTableCreator::UnquotedDefault(const QStringList &keywords) const
{
    const QString &v = m_fieldInfo.DefaultValue;
    if (IsNumberText(v))
        return v;
    for (const QString &k : keywords) {
        if (k.startsWith(QLatin1Char('^'))) {
            // A pattern for literal forms such as b'101'.
            if (QRegularExpression(k, QRegularExpression::CaseInsensitiveOption).match(v).hasMatch())
                return v;
        } else if (v.compare(k, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    QStringList shown;
    for (const QString &k : keywords)
        if (!k.startsWith(QLatin1Char('^')))
            shown << k;
    throw Exception(
        QStringLiteral("The default value \"%1\" of column \"%2\" (%3) must be a number%4")
            .arg(v, m_fieldInfo.Name, m_fieldInfo.FieldType,
                 shown.isEmpty() ? QString() : QStringLiteral(" or one of ") + shown.join(QStringLiteral(", "))));
}

QString TTableCreator::ObjectName(const QString &name) const
{
    // Index and key names: ASCII letters, digits and '_' are safe bare on
    // every database; anything else is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // m_dbHelper is used without EnsureSetUp, so this needs setup to have run; both callers here
    // run inside BuildSQL after its setup.
    return plain.match(name).hasMatch() ? name : m_dbHelper->QuoteIdentifier(name);
}

void TTableCreator::BuildSQL()
{
    EnsureSetUp();
    if (!m_tableInfo)
        throw Exception(QStringLiteral("No table description is set for the table creator"));
    // Not-null flags are set in the description first, because BuildCreateTableSQL reads them.
    SetKeyColumnsNotNull();
    BuildCreateTableSQL();
    BuildCreateIndexSQL();
}

void TTableCreator::SetKeyColumnsNotNull()
{
    // The description is changed in place, so the caller's TTableInfo keeps the added not-null
    // entries after the build.
    TTableInfo &info = *m_tableInfo;
    // The not-null choices of the description are kept (where the database
    // offers them); key columns and single-column unique-index columns are
    // not null in any case.
    QStringList &notNulls = info.NotNulls;
    if (!SupportsNotNull()) {
        // Nothing can be not null here (DBF fields always take empty values).
        notNulls.clear();
        return;
    }
    for (const QString &field : info.FieldNames) {
        if (ReadFlag(StringsValue(info.PrimaryKeys, field)))
            SetStringsValue(notNulls, field, QStringLiteral("-1"));
    }
    // Only UNIQUE indexes on exactly one column count: an index on 'id' makes id not null, while
    // one on 'a,b' leaves both columns as they are. The columns text is used whole as the column
    // name, with no trimming.
    for (const QString &line : info.IndexKinds) {
        const QString index = StringsName(line);
        if (StringsValueOf(line) != QLatin1String("UNIQUE"))
            continue;
        const QString columns = StringsValue(info.IndexColumns, index);
        if (!columns.isEmpty() && !columns.contains(QLatin1Char(',')))
            SetStringsValue(notNulls, columns, QStringLiteral("-1"));
    }
}

void TTableCreator::BuildCreateTableSQL()
{
    TTableInfo &info = *m_tableInfo;
    const QString qualified = m_dbHelper->GetQualifiedName(info.Schema, info.TableName);
    QString sql = QStringLiteral("create table ") + qualified + QStringLiteral(" (") + kCrLf;
    QStringList keys;
    QString keyDeclaredBy;
    for (const QString &field : info.FieldNames) {
        // m_fieldInfo is the per-column state that GetDefaultClause and GetAutoIncrementClause
        // read, so it is filled before they are called and cleared after the loop.
        m_fieldInfo.Clear();
        m_fieldInfo.Name = field;
        m_fieldInfo.FieldType = StringsValue(info.FieldTypes, field);
        if (m_fieldInfo.FieldType.isEmpty())
            m_fieldInfo.FieldType = m_defaultFieldType;
        m_fieldInfo.NotNull = ReadFlag(StringsValue(info.NotNulls, field));
        m_fieldInfo.PrimaryKey = ReadFlag(StringsValue(info.PrimaryKeys, field));
        m_fieldInfo.AutoIncrement = ReadFlag(StringsValue(info.AutoIncrements, field));
        m_fieldInfo.DefaultValue = StringsValue(info.DefaultValues, field).trimmed();

        const QString quoted = m_dbHelper->QuoteIdentifier(field);
        QString line = quoted + QLatin1Char(' ') + MapFieldType(m_fieldInfo.FieldType);
        if (!m_fieldInfo.DefaultValue.isEmpty())
            line += GetDefaultClause();
        if (m_fieldInfo.NotNull)
            line += QStringLiteral(" not null ");
        if (m_fieldInfo.AutoIncrement) {
            // An identity clause that itself says PRIMARY KEY, in any case, makes that column the
            // key, so no separate constraint is added below.
            const QString identity = GetAutoIncrementClause();
            if (identity.toUpper().contains(QLatin1String("PRIMARY KEY")))
                keyDeclaredBy = field;
            line += identity;
        }
        // Every column line ends with a comma; after the last one, the constraint either follows
        // or the comma is trimmed off below.
        sql += line + QLatin1Char(',') + kCrLf;
        if (m_fieldInfo.PrimaryKey)
            keys << quoted;
    }
    m_fieldInfo.Clear();

    if (!keyDeclaredBy.isEmpty()) {
        // The identity clause made that column the key; other key columns
        // cannot be added to it, and leaving them out would change the design.
        QStringList others;
        for (const QString &field : info.FieldNames)
            if (field != keyDeclaredBy && ReadFlag(StringsValue(info.PrimaryKeys, field)))
                others << field;
        if (!others.isEmpty())
            throw Exception(QStringLiteral("The auto-increment column \"%1\" is the primary key of table \"%2\"; "
                                           "the key cannot also hold %3")
                                .arg(keyDeclaredBy, info.TableName, others.join(QStringLiteral(", "))));
    }
    if (!keys.isEmpty() && keyDeclaredBy.isEmpty()) {
        // Table 'my-order items' gives 'pk_my_orderitems', which is then cut to the field-name
        // limit and quoted only if it is still not a plain name.
        QString pkName = QStringLiteral("pk_") + info.TableName;
        pkName.remove(QLatin1Char(' '));
        pkName.replace(QLatin1Char('-'), QLatin1Char('_'));
        pkName = pkName.left(GetMaxFieldNameLength());
        sql += QStringLiteral("CONSTRAINT ") + ObjectName(pkName) + QStringLiteral(" PRIMARY KEY(")
            + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    } else {
        // Without a constraint, trimmed() drops the final CR LF and then the trailing comma goes;
        // this also happens when keys exist but the identity clause declared the key.
        sql = sql.trimmed();
        if (sql.endsWith(QLatin1Char(',')))
            sql.chop(1);
    }
    m_sql = sql + kCrLf + QLatin1Char(')') + GetTableSuffix();
}

// When index names are not per table, the table name is appended unless the name already ends with
// it in any case, so 'ix_name' on 'users' becomes 'ix_name_users'. Blanks are then removed, the
// name is cut to the field-name limit, and dots become '_'.
QString TTableCreator::MakeIndexName(const QString &indexName) const
{
    const QString table = m_tableInfo->TableName;
    QString name = indexName;
    if (!IsIndexNamePerTable() && !name.toLower().endsWith(table.toLower()))
        name += QLatin1Char('_') + table;
    name.remove(QLatin1Char(' '));
    name = name.left(GetMaxFieldNameLength());
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

void TTableCreator::BuildCreateIndexSQL()
{
    TTableInfo &info = *m_tableInfo;
    // Rebuilt on each call, so building again does not repeat indexes.
    m_extraStatements.clear();
    QStringList used;
    const QString qualified = m_dbHelper->GetQualifiedName(info.Schema, info.TableName);
    int serial = 0;
    for (const QString &line : info.IndexColumns) {
        const QString index = StringsName(line);
        // "id, title" as typed: the blanks around a name are no part of it
        // (a quoted " title" would name no column).
        QStringList columns = StringsValueOf(line).split(QLatin1Char(','));
        for (QString &c : columns)
            c = c.trimmed();
        // An index is skipped when any of its columns is a key column; for example, 'id, title' is
        // skipped when id is in the key.
        bool coveredByKey = false;
        for (const QString &c : columns)
            coveredByKey = coveredByKey || ReadFlag(StringsValue(info.PrimaryKeys, c));
        if (coveredByKey)
            continue;
        const QString kind = StringsValue(info.IndexKinds, index);
        QString name = MakeIndexName(index);
        // Names that differ only in case clash. A clashing name loses its last three characters
        // and gains '_' and a serial, so a second 'idx_users' becomes 'idx_us_0'. The serial is
        // shared by all indexes of the table. Names of three characters or fewer are never
        // renamed.
        if (name.size() > 3) {
            const QString stem = name.left(name.size() - 3);
            // Numbers count up (0..99, then on) rather than being drawn at
            // random: the names only need to differ, and builds stay repeatable.
            while (used.contains(name, Qt::CaseInsensitive))
                name = stem + QLatin1Char('_') + QString::number(serial++);
        }
        used << name;
        QStringList quoted;
        for (const QString &c : columns)
            quoted << m_dbHelper->QuoteIdentifier(c);
        m_extraStatements << QStringLiteral("create ")
                + (kind == QLatin1String("UNIQUE") ? QStringLiteral("unique ") : QString()) + QStringLiteral("index ")
                + ObjectName(name) + QStringLiteral(" on ") + qualified + QStringLiteral(" (")
                + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    }
}

void TTableCreator::SetSqlExecutor(TSqlExecutor *executor)
{
    m_sqlExecutor = executor;
    // Only a TUniSqlExecutor hands its connection to the helper; any other executor leaves the
    // helper's connection as it was.
    if (auto *uni = dynamic_cast<TUniSqlExecutor *>(executor))
        DBHelper()->SetConnection(uni->Connection());
}

bool TTableCreator::ExecuteSQL()
{
    if (!m_sqlExecutor)
        throw Exception(QStringLiteral("The table creator has no SQL executor to run the statements"));
    m_executedStatements.clear();
    // Where the database can take DDL back, a failing index takes the table with it:
    // the run then leaves nothing behind, and a second try does not meet "already exists".
    TUniConnection *connection = nullptr;
    // Only PostgreSQL and SQLite get a transaction; for other providers, or without a connection,
    // statements that already ran stay in place when a later one fails.
    if (auto *uni = dynamic_cast<TUniSqlExecutor *>(m_sqlExecutor)) {
        const TProviderKind kind = uni->Connection() ? uni->Connection()->ProviderKind() : TProviderKind::Unknown;
        if (kind == TProviderKind::PostgreSQL || kind == TProviderKind::SQLite)
            connection = uni->Connection();
    }
    const QString savepoint = QStringLiteral("qv_create_table");
    // When the connection already has its own transaction open, a savepoint is used instead, so
    // the caller's transaction is neither committed nor rolled back here.
    const bool nested = connection && connection->OwnTransactionOpen();
    if (connection)
        nested ? connection->Savepoint(savepoint) : connection->StartTransaction();
    QStringList executed;
    // Takes back what ran; when that fails too, the table may stay, and the caller hears both.
    const auto undo = [&](const QString &failure) {
        try {
            nested ? connection->RollbackToSavepoint(savepoint) : connection->Rollback();
        } catch (const Exception &e) {
            m_executedStatements = executed;
            throw EDatabaseError(failure + QStringLiteral("\n") + e.message());
        }
    };
    try {
        // A false result without an exception is rolled back silently and reported as false, and
        // m_executedStatements stays empty.
        if (!m_sqlExecutor->Execute(m_sql)) {
            if (connection)
                undo(QString());
            return false;
        }
        executed << m_sql;
        for (const QString &statement : m_extraStatements) {
            // Index statements' results are not checked here; a failing one surfaces only as an
            // exception.
            m_sqlExecutor->Execute(statement);
            executed << statement;
        }
        if (connection)
            nested ? connection->ReleaseSavepoint(savepoint) : connection->Commit();
    } catch (const Exception &e) {
        // With a transaction, a successful rollback leaves m_executedStatements empty because
        // nothing remains; without one, it lists the statements that ran before the failure.
        if (connection)
            undo(e.message());
        else
            m_executedStatements = executed;
        throw;
    }
    m_executedStatements = executed;
    return true;
}

bool TTableCreator::CreateTable()
{
    BuildSQL();
    return ExecuteSQL();
}

QString TTableCreator::GetSQLText()
{
    // Each statement of the last build ends with CR LF; before any build, m_sql is empty and the
    // text is a single CR LF.
    QString text = m_sql + kCrLf;
    for (const QString &s : m_extraStatements)
        text += s + kCrLf;
    return text;
}

QString TTableCreator::NormalizeName(const QString &name, int maxLength)
{
    // Characters with code points up to 32 are trimmed at both ends. Then quote and removed
    // characters are deleted, separators and wide parentheses become '_', the name is cut to
    // maxLength, and ConvertNameCase is applied. For example, ' [Order Date] ' gives 'Order_Date'.
    EnsureSetUp();
    // Blanks and control characters off both ends.
    qsizetype b = 0, e = name.size();
    while (b < e && name.at(b).unicode() <= 32)
        ++b;
    while (e > b && name.at(e - 1).unicode() <= 32)
        --e;
    QString n = name.mid(b, e - b);
    for (const QString &c : m_quoteChars)
        n.remove(c);
    for (const QString &c : m_removedChars)
        n.remove(c);
    for (const QString &c : m_separatorChars)
        n.replace(c, QStringLiteral("_"));
    for (const QString &c : m_wideParenChars)
        n.replace(c, QStringLiteral("_"));
    if (n.size() > maxLength)
        n = n.left(maxLength);
    return ConvertNameCase(n);
}

QString TTableCreator::NormalizeTableName(const QString &name)
{
    return NormalizeName(name, GetMaxTableNameLength());
}
QString TTableCreator::NormalizeFieldName(const QString &name)
{
    return NormalizeName(name, GetMaxFieldNameLength());
}

QString TTableCreator::CheckName(const QString &name, int maxLength, const QString &tooLong, const QString &forbidden,
                                 bool listed)
{
    // Returns an empty string when the name passes. The length check comes first: 256 characters
    // against a 255 limit gives the too-long text followed by '255.'. Otherwise each removed or
    // separator character found is listed once, followed by a blank; '=' is listed only for names
    // that go into name=value lists.
    EnsureSetUp();
    if (name.size() > maxLength)
        return tooLong + QString::number(maxLength) + QLatin1Char('.');
    QString found;
    // The table description lists columns and indexes as name=value lines:
    // a name holding "=" would be read as another name with another value.
    if (listed && name.contains(QLatin1Char('=')))
        found += QStringLiteral("= ");
    for (const QString &c : m_removedChars)
        if (name.contains(c))
            found += c + QLatin1Char(' ');
    for (const QString &c : m_separatorChars)
        if (name.contains(c))
            found += c + QLatin1Char(' ');
    if (found.isEmpty())
        return QString();
    return forbidden + QStringLiteral(" \" ") + found + QStringLiteral(" \".");
}

QString TTableCreator::CheckTableName(const QString &name)
{
    return CheckName(name, GetMaxTableNameLength(), QStringLiteral("Table Name length can not > "),
                     QStringLiteral("Table Name can not contain char"));
}

QString TTableCreator::CheckFieldName(const QString &name)
{
    return CheckName(name, GetMaxFieldNameLength(), QStringLiteral("Field Name length can not > "),
                     QStringLiteral("Field Name can not contain char"), true);
}

QString TTableCreator::CheckIndexName(const QString &name)
{
    return CheckName(name, GetMaxFieldNameLength(), QStringLiteral("Index Name length can not > "),
                     QStringLiteral("Index Name can not contain char"), true);
}

// Only a to z change, by the ASCII distance of 32, so letters outside ASCII keep their case and
// the result does not follow Unicode case rules.
QString TTableCreator::AsciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// The same rule in the other direction: only A to Z change.
QString TTableCreator::AsciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}
