#pragma once
// Stands in for a database server under the dictionaries' catalog reads:
// records every statement with its parameters and answers from canned rows.
#include "db/UCatalogQuery.h"
#include "platform/Exceptions.h"

#include <QList>
#include <QRegularExpression>

class CatalogFake {
public:
    struct Answer {
        QString match; // a piece of the statement (or "meta:<kind>")
        TCatalogRows rows;
        QString error; // raise EDatabaseError with this text instead
    };

    QList<TCatalogCall> calls;
    QList<Answer> answers;

    CatalogFake()
    {
        m_previous = TCatalogQuery::SetRunner([this](TUniConnection *, const TCatalogCall &call) {
            calls << call;
            const QString key = call.metaDataKind.isEmpty() ? call.sql : QStringLiteral("meta:") + call.metaDataKind;
            for (const Answer &a : std::as_const(answers)) {
                if (key.contains(a.match, Qt::CaseInsensitive)) {
                    if (!a.error.isEmpty())
                        throw EDatabaseError(a.error);
                    return a.rows;
                }
            }
            return TCatalogRows{};
        });
    }
    ~CatalogFake() { TCatalogQuery::SetRunner(m_previous); }

    void answer(const QString &match, const QStringList &columns, const QList<QVariantList> &rows)
    {
        Answer a;
        a.match = match;
        a.rows.Columns = columns;
        a.rows.Rows = rows;
        answers << a;
    }
    void fail(const QString &match, const QString &error) { answers << Answer{match, {}, error}; }

    // The statements with runs of blanks made single, for comparing.
    static QString squeeze(const QString &sql)
    {
        return QString(sql).replace(QRegularExpression("\\s+"), " ").trimmed();
    }
    QStringList statements() const
    {
        QStringList list;
        for (const auto &c : calls)
            list << (c.metaDataKind.isEmpty() ? squeeze(c.sql) : "meta:" + c.metaDataKind);
        return list;
    }

private:
    TCatalogQuery::Runner m_previous;
};

inline TCatalogParams P(std::initializer_list<QPair<QString, QString>> list)
{
    return TCatalogParams(list);
}
