#pragma once
// An SQL window on a live database (SQLite file, PostgreSQL, MariaDB), a
// separate check connection to see what reached the database, and helpers
// to run the window's field editors while their modal window is up.
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "gui/ULineNumberEditor.h"
#include "support/LiveServers.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UFieldEditor.h"
#include "ui/sqlwindow/USqlForm.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

struct SqlBackend {
    QString label; // connectBackend's label
    QString provider;
    QString driver; // Qt SQL driver of the check connection
    QString blob;   // column types
    QString text;
    char server; // 'S', 'P', 'M'
};

// One of the kinds of tests/support/TestBackends.h by its label.
inline SqlBackend Backend(const QString &label)
{
    const testenv::Backend &b = testenv::backend(label.toLatin1().constData());
    return {QString::fromLatin1(b.label),    QString::fromLatin1(b.provider), QString::fromLatin1(b.qtDriver),
            QString::fromLatin1(b.blobType), QString::fromLatin1(b.clobType), b.server};
}

struct SqlFormFixture {
    SqlBackend backend;
    QString dir;
    std::unique_ptr<TUniConnection> conn;
    std::unique_ptr<testenv::ScopedDatabase> check;
    std::unique_ptr<TSqlForm> form;
    QStringList tables;

    explicit SqlFormFixture(const QString &label) : backend(Backend(label))
    {
        dir = testenv::makeTempDir(QStringLiteral("sqlform"));
        const QString file = QDir(dir).filePath(QStringLiteral("t.db"));
        conn = testenv::connectBackend(backend.label, backend.provider, file);
        if (backend.server == 'S')
            check = std::make_unique<testenv::ScopedDatabase>(file);
        else
            check = std::make_unique<testenv::ScopedDatabase>(
                backend.driver, backend.server == 'P' ? testenv::postgres() : testenv::mariadb());
        if (!check->db.open())
            qFatal("check connection: %s", qPrintable(check->db.lastError().text()));
        form = std::make_unique<TSqlForm>(conn.get());
        form->resize(900, 600);
        form->show();
    }
    ~SqlFormFixture()
    {
        form.reset();
        conn.reset();
        for (const QString &t : std::as_const(tables))
            exec(QStringLiteral("drop table if exists ") + t);
        check.reset();
    }

    // A unique table name, dropped after the test.
    QString table(const QString &stem)
    {
        const QString name = testenv::uniqueName(stem);
        tables.prepend(name);
        return name;
    }
    // A table of the given columns under a fresh name, dropped at the end.
    QString createTable(const QString &stem, const QString &columns)
    {
        const QString name = table(stem);
        exec(QStringLiteral("create table %1 (%2)").arg(name, columns));
        return name;
    }
    void exec(const QString &sql)
    {
        QSqlQuery q(check->db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(check->db);
        if (!q.exec(sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0);
    }
    // Inserts a row with one bound binary value.
    void insertBlob(const QString &table, int id, const QVariant &value)
    {
        QSqlQuery q(check->db);
        q.prepare(QStringLiteral("insert into %1 (id, b) values (?, ?)").arg(table));
        q.addBindValue(id);
        q.addBindValue(value);
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }

    void run(const QString &sql)
    {
        form->edtSql->setPlainText(sql);
        form->actRunSql->trigger();
    }
    TDataSet *ds() const { return form->DataSetSql; }
    QTableView *grid() const { return form->grdData; }
    QModelIndex cell(int row, int column) const { return form->GridModel->index(row, column); }
    QString memo() const { return form->memInfo->toPlainText(); }
    QColor memoColour() const { return form->memInfo->palette().color(QPalette::Text); }

    // Runs the editor on the cell (as a click does) with the action done while
    // its window is up; the window is then closed.
    void withEditor(TFieldEditor *editor, const std::function<void(TCommonFieldEditForm *)> &action,
                    const std::function<void()> &open)
    {
        bool ran = false;
        QTimer timer; // dies with this call, so it never fires late
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *window = static_cast<TCommonFieldEditForm *>(editor->EditForm());
            ran = window->isVisible();
            action(window);
            window->reject();
        });
        timer.start(0);
        open();
        if (!ran)
            QTest::qFail("the field editor's window did not open", __FILE__, __LINE__);
    }
};
