#pragma once
// The live databases the data-aware layer is tested on, a program connection
// and a separate check connection to each, and table helpers.
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "support/LiveServers.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace datatest {

using testenv::Backend;

// The kinds the data-aware layer is tested on.
inline const std::vector<Backend> kBackends =
    testenv::backends({"SQLite", "PostgreSQL", "MariaDB", "OdbcPostgres", "OdbcMariaDB"});

inline std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param.label;
}

class LiveTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        const Backend &b = GetParam();
        m_dir = testenv::makeTempDir(QStringLiteral("data"));
        const QString file = QDir(m_dir).filePath(QStringLiteral("t.db"));
        conn = testenv::connectBackend(QString::fromLatin1(b.label), QString::fromLatin1(b.provider), file);
        if (b.server == 'S')
            check = std::make_unique<testenv::ScopedDatabase>(file);
        else
            check = std::make_unique<testenv::ScopedDatabase>(
                QString::fromLatin1(b.qtDriver), b.server == 'P' ? testenv::postgres() : testenv::mariadb());
        ASSERT_TRUE(check->db.open()) << check->db.lastError().text().toStdString();
    }
    void TearDown() override
    {
        conn.reset(); // a half-read result would hold the table's lock
        for (const QString &t : std::as_const(m_tables))
            exec(QStringLiteral("drop table if exists ") + t);
        check.reset();
    }

    // A quoted, unique table name; the table is dropped after the test.
    QString table(const QString &stem = QStringLiteral("t"))
    {
        const QString name = q(testenv::uniqueName(stem));
        m_tables << name;
        return name;
    }
    // A table of exactly this name, dropped after the test.
    QString tableNamed(const QString &name)
    {
        m_tables << q(name);
        return q(name);
    }
    QString q(const QString &name) const
    {
        const QChar c = QChar::fromLatin1(GetParam().quote);
        QString n = name;
        n.replace(c, QString(c) + c);
        return c + n + c;
    }
    // Runs a statement on the check connection.
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery query(check->db);
        if (binds.isEmpty()) { // PostgreSQL prepares no DDL
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return;
        }
        ASSERT_TRUE(query.prepare(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        for (const QVariant &v : binds)
            query.addBindValue(v);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery query(check->db);
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return QVariant();
        }
        return query.value(0);
    }
    QString text(const QString &sql) { return scalar(sql).toString(); }
    bool odbc() const { return QString::fromLatin1(GetParam().provider) == u"ODBC"; }

    std::unique_ptr<TUniConnection> conn;
    std::unique_ptr<testenv::ScopedDatabase> check;

private:
    QString m_dir;
    QStringList m_tables;
};

}
