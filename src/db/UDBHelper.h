#pragma once
// The SQL dialect of one database type: identifier quoting, qualified table
// names. Stateless.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>

class TUniConnection;

class TDBHelper : public TObject {
public:
    TDBHelper() = default;
    ~TDBHelper() override = default;

    // A name as a task file or a user writes it: a name already in quotes
    // stays as it is.
    virtual QString QuoteIdentifier(const QString &name) const;
    // A name exactly as the database gives it (a catalog, a resolved table):
    // quoted so that it means that name only, even one that looks quoted
    // already or begins or ends with a blank.
    virtual QString QuoteExactName(const QString &name) const;

    QString GetQualifiedName(const QString &schema, const QString &table) const;
    // Of names exactly as the database gives them: nothing trimmed.
    QString GetExactQualifiedName(const QString &schema, const QString &table) const;

    // The connection the dialect serves (not owned). Only dialects whose
    // quoting depends on the driver behind the connection (ODBC) use it.
    virtual void SetConnection(TUniConnection *) {}

    // Wraps name in open/close, doubling every close character inside, unless
    // it already is one properly wrapped identifier. With doubling false the
    // dialect has no escape for the close character (callers choose another
    // quote form for such names).
    static QString WrapIdentifier(const QString &name, QChar open, QChar close);
    // Wraps name whatever it looks like, doubling every close character inside.
    static QString WrapAlways(const QString &name, QChar open, QChar close);
    static bool IsWrappedIdentifier(const QString &name, QChar open, QChar close, bool closeDoubles = true);
    // Letters, digits, '_', '$' and '.', not starting with a digit or '$':
    // a name that needs no quotes to stay one token.
    static bool IsPlainIdentifier(const QString &name);
    // A name in SQLite's syntax (the SQLite and DBF engines, SQLite behind
    // ODBC): brackets, or grave accents for a name holding ']'. Never double
    // quotes: SQLite reads a double-quoted name that matches no column as a
    // string literal, so "update t set c = ? where \"nme\" = ?" would change
    // every row or none instead of failing. A name the caller wrapped in
    // double quotes is rewrapped; one in brackets or grave accents stays.
    static QString QuoteSqliteIdentifier(const QString &name);
    // Exactly this name in SQLite's syntax, whatever it looks like.
    static QString QuoteSqliteExactName(const QString &name);
    // The name inside one properly wrapped identifier, escaped close characters undone.
    static QString UnwrapIdentifier(const QString &name, QChar close);
};
