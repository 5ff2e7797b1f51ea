#pragma once
// Turns a table description into CREATE TABLE and CREATE INDEX statements of
// one database type, cleans and checks names, and runs the statements. The
// per-database subclasses fill the type lists and the dialect pieces.
#include "db/UDBHelper.h"
#include "db/UFieldInfo.h"
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TTableInfo;
class TSqlExecutor;

class TTableCreator : public TObject {
public:
    TTableCreator();
    ~TTableCreator() override;

    // Dialect pieces, filled per database type.
    virtual void CreateDBHelper() = 0;
    virtual QString MapFieldType(const QString &listedType) const;
    virtual QString GetDefaultClause() const = 0;
    virtual QString GetAutoIncrementClause() const = 0;
    virtual QString GetTableSuffix() const;
    virtual bool IsIndexNamePerTable() const;
    virtual void FillFieldTypes() = 0;
    virtual void FillLobTypes() = 0;
    virtual int GetMaxTableNameLength() const;
    virtual int GetMaxFieldNameLength() const;
    virtual QString ConvertNameCase(const QString &name) const;
    virtual bool SupportsAutoIncrement() const;
    virtual bool SupportsDefaultValue() const;
    virtual bool SupportsNotNull() const;
    virtual bool SupportsIndexes() const;

    void SetTableInfo(TTableInfo *tableInfo) { m_tableInfo = tableInfo; }
    // Also tells the dialect the executor's connection, when it has one.
    void SetSqlExecutor(TSqlExecutor *executor);
    TTableInfo *TableInfo() const { return m_tableInfo; }
    TSqlExecutor *SqlExecutor() const { return m_sqlExecutor; }

    // Builds SQL and ExtraStatements; marks key columns not null in the description.
    void BuildSQL();
    bool ExecuteSQL();
    bool CreateTable();
    QString GetSQLText();

    QString NormalizeTableName(const QString &name);
    QString NormalizeFieldName(const QString &name);
    QString CheckTableName(const QString &name);
    QString CheckFieldName(const QString &name);
    QString CheckIndexName(const QString &name);

    const QString &SQL() const { return m_sql; }
    const QStringList &ExtraStatements() const { return m_extraStatements; }
    // The statements of the last run that took effect and stayed: after a failing
    // run, what the database still holds of it (empty when it was taken back).
    const QStringList &ExecutedStatements() const { return m_executedStatements; }
    const QStringList &FieldTypes();
    const QStringList &LobTypes();
    const QString &DefaultFieldType();
    TDBHelper *DBHelper();
    const TFieldInfo &FieldInfo() const { return m_fieldInfo; }

    // Reads a flag text of a table description: "-1", any other non-zero
    // number and "True" are true; everything else is false.
    static bool ReadFlag(const QString &text);

protected:
    // Set-up that needs the subclass's virtual answers; runs once, before the
    // first use (the class registry constructs through the plain constructor).
    void EnsureSetUp();

    // Helpers for the dialects' DEFAULT clauses: the value as a string
    // literal of the dialect, and the value only when it is a number or one
    // of the keywords (else a clear error naming the column).
    virtual QString QuotedDefault() const;
    QString UnquotedDefault(const QStringList &keywords) const;
    // The default of a flag kept in a number column: "true"/"false" (any
    // case) as 1/0, else as UnquotedDefault with the keyword NULL.
    QString NumberFlagDefault() const;
    static bool IsNumberText(const QString &text);
    // Changes only the letters A to Z / a to z.
    static QString AsciiUpper(const QString &text);
    static QString AsciiLower(const QString &text);

    QString m_sql;
    QStringList m_extraStatements;
    QStringList m_executedStatements;
    QStringList m_quoteChars;
    QStringList m_removedChars;
    QStringList m_separatorChars;
    QStringList m_wideParenChars;
    TTableInfo *m_tableInfo = nullptr;
    TFieldInfo m_fieldInfo;
    TSqlExecutor *m_sqlExecutor = nullptr;
    std::unique_ptr<TDBHelper> m_dbHelper;
    QString m_defaultFieldType;
    QStringList m_fieldTypes;
    QStringList m_lobTypes;

private:
    void SetKeyColumnsNotNull();
    void BuildCreateTableSQL();
    void BuildCreateIndexSQL();
    QString MakeIndexName(const QString &indexName) const;
    QString NormalizeName(const QString &name, int maxLength);
    // listed: a column or index name, which may not hold "=" either.
    QString CheckName(const QString &name, int maxLength, const QString &tooLong, const QString &forbidden,
                      bool listed = false);
    // Index and constraint names are written bare when plain, else quoted.
    QString ObjectName(const QString &name) const;

    bool m_setUp = false;
};
