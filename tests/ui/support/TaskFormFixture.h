#pragma once
// The application object logged on to a fresh SQLite file or to the live
// PostgreSQL server, with a table of LOB rows made for one test, and small
// helpers to drive the task forms as a user would.
#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "gui/UFormControls.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvane.h"
#include "support/LiveServers.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace taskforms {

// Runs statements on the server's own test database.
inline void runOnPostgres(const testenv::Server &server, const QStringList &sql)
{
    const QString name = testenv::uniqueName("pgadm");
    {
        QSqlDatabase db = testenv::addServerDatabase("QPSQL", server, name);
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString &s : sql)
                if (!q.exec(s))
                    qWarning("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        } else {
            qWarning("%s", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// A PostgreSQL database of this test program's own. The forms list the
// tables of a schema and read the first one's columns at once, so the tables
// that tests running alongside make and drop in the shared database must not
// be in that list. Dropped again when the program ends.
inline testenv::Server privatePostgres()
{
    static const testenv::Server server = [] {
        testenv::Server s = testenv::postgres();
        const QString name = testenv::uniqueName("qvforms");
        runOnPostgres(s, {"create database " + name});
        s.database = name;
        qAddPostRoutine([] {
            testenv::Server shared = testenv::postgres();
            runOnPostgres(shared, {"drop database if exists " + privatePostgres().database + " with (force)"});
        });
        return s;
    }();
    return server;
}

struct Backend {
    QString label; // "SQLite" or "PostgreSQL"
    QString sqliteFile;

    bool isSqlite() const { return label == u"SQLite"; }
    QString schema() const { return isSqlite() ? QString() : QStringLiteral("public"); }
    QString blobType() const { return isSqlite() ? QStringLiteral("blob") : QStringLiteral("bytea"); }

    // Logs the application object on; the current type of both proxies follows.
    void logon() const
    {
        TVarnell *app = TQuorvane::Instance();
        auto *factory = dynamic_cast<TMultipleProxyDBObjectFactory *>(app->DBObjectFactory.get());
        QVERIFY(factory);
        factory->SetDBType(label);
        auto *lob = dynamic_cast<TMultipleProxyLobObjectFactory *>(app->LobObjectFactory.get());
        QVERIFY(lob);
        lob->SetDBType(label);
        QStringList params{"sqlite_database=" + sqliteFile};
        if (!isSqlite()) {
            const testenv::Server pg = privatePostgres();
            params = QStringList{"source_db_type=PostgreSQL",
                                 "postgres_server=" + pg.host,
                                 "postgres_port=" + QString::number(pg.port),
                                 "postgres_username=" + pg.user,
                                 "postgres_password=" + pg.password,
                                 "postgres_database=" + pg.database};
        }
        QVERIFY(factory->GetDBLogon()->LogonFromParams(params));
    }

    // Runs the statements on a check connection of its own.
    void exec(const QStringList &sql) const
    {
        const QString name = testenv::uniqueName("chk");
        {
            QSqlDatabase db = isSqlite() ? QSqlDatabase::addDatabase("QSQLITE", name)
                                         : testenv::addServerDatabase("QPSQL", privatePostgres(), name);
            if (isSqlite())
                db.setDatabaseName(sqliteFile);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            for (const QString &s : sql)
                QVERIFY2(q.exec(s), qPrintable(s + ": " + q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(name);
    }
    // A table t(id, name, ext, data) with the given values as rows 1..n.
    void makeTable(const QString &table, const QList<QByteArray> &values) const
    {
        QStringList sql{"drop table if exists " + table,
                        "create table " + table + " (id " + (isSqlite() ? "integer" : "serial")
                            + " primary key, name varchar(100), ext varchar(10), data " + blobType() + ")",
                        "begin"};
        for (int i = 0; i < values.size(); ++i) {
            const QString hex = QString::fromLatin1(values[i].toHex());
            const QString literal = isSqlite() ? "x'" + hex + "'" : "'\\x" + hex + "'::bytea";
            sql << QStringLiteral("insert into %1 values (%2, 'n%2', 'bin', %3)").arg(table).arg(i + 1).arg(literal);
        }
        sql << "commit";
        exec(sql);
    }
    void drop(const QString &table) const { exec({"drop table if exists " + table}); }
    // The bytes of the data column by name, in id order.
    QList<QPair<QString, QByteArray>> rows(const QString &table) const
    {
        QList<QPair<QString, QByteArray>> out;
        const QString name = testenv::uniqueName("rd");
        {
            QSqlDatabase db = isSqlite() ? QSqlDatabase::addDatabase("QSQLITE", name)
                                         : testenv::addServerDatabase("QPSQL", privatePostgres(), name);
            if (isSqlite())
                db.setDatabaseName(sqliteFile);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec("select name, data from " + table + " order by id");
                while (q.next())
                    out.append({q.value(0).toString(), q.value(1).toByteArray()});
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
};

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeAll(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Bytes a text reader would trip on: NUL, CR LF, high bytes.
inline QByteArray sample(int i)
{
    return QByteArray("\x00\r\n\xff", 4) + QByteArray::number(i) + QByteArray(i % 3 * 100, char('a' + i % 26));
}

// A user's choice in a drop-down list: the item, then the list's own change signal.
inline void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text + " not in " + box->objectName()));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// A user's click on an item of a radio group, on its round button.
inline void clickItem(TRadioGroup *group, int index)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    QVERIFY(index < buttons.size());
    QRadioButton *button = buttons.at(index);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// The summary line a finished run leaves last in the form's memo.
inline const QRegularExpression kSummary(QStringLiteral("^(\\d+) records,    Elapsed: \\d\\d:\\d\\d:\\d\\d\\.    $"));

inline QString lastLine(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n')).constLast();
}

// A task form on one table, shown, as the main window opens it.
template <class Form>
std::unique_ptr<Form> openOn(const QString &schema, const QString &table)
{
    auto form = std::make_unique<Form>();
    form->InitLists();
    form->SelectTable(schema, table);
    form->show();
    return form;
}

}

#include <QApplication>
#include <QTimer>

namespace taskforms {

// Runs fn on the next modal dialog of class T once it shows (polled while the
// caller's modal loop runs); fn closes it. Fails the test when none came.
template <class T>
void onModal(std::function<void(T *)> fn, bool *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, tries, seen] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            if (seen)
                *seen = true;
            fn(dialog);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}
