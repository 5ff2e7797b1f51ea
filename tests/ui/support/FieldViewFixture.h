#pragma once
// A live SQLite file with a table t, a data set and data source on it under
// a parent window, and a field editor run while its modal window is up: the
// start of every field-view test.
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "platform/dac/UniConnection.h"
#include "support/TestEnv.h"
#include "ui/fieldeditor/UCommonFieldEditForm.h"
#include "ui/fieldeditor/UFieldEditor.h"
#include "ui/fieldeditor/UTessaly.h"

#include <QDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

struct SqliteFieldFixture {
    QString dir;
    QString file; // the database file's name inside dir
    std::unique_ptr<TUniConnection> conn;
    std::unique_ptr<QWidget> window;
    TDataSet *ds = nullptr;
    TDataSource *source = nullptr;

    // A fresh temp folder and database with the table made by createSql.
    void create(const QString &tempName, const QString &dbFile,
                const QString &createSql = QStringLiteral("create table t (id integer primary key, b blob)"))
    {
        dir = testenv::makeTempDir(tempName);
        file = dbFile;
        conn = std::make_unique<TUniConnection>(QStringLiteral("SQLite"));
        conn->SetDatabase(QDir(dir).filePath(file));
        conn->SpecificOptions().SetValue(QStringLiteral("ForceCreateDatabase"), QStringLiteral("True"));
        conn->Connect();
        conn->ExecSQL(createSql);
    }
    // The window, data set and data source; the data set opened on sql if given.
    void bind(const QString &sql = {})
    {
        window = std::make_unique<QWidget>();
        ds = new TDataSet(window.get());
        ds->SetConnection(conn.get());
        source = new TDataSource(window.get());
        source->SetDataSet(ds);
        if (!sql.isEmpty()) {
            ds->SetSQL(sql);
            ds->Open();
        }
    }
    // The first value of sql read over a separate connection: what reached the file.
    QVariant stored(const QString &sql) const
    {
        TUniConnection check(QStringLiteral("SQLite"));
        check.SetDatabase(QDir(dir).filePath(file));
        check.Connect();
        TDataSet set;
        set.SetConnection(&check);
        set.SetSQL(sql);
        set.Open();
        return set.Value(0);
    }
};

// The program's field editor on one field of the fixture's data source.
struct FieldEditorOn : TTessaly {
    explicit FieldEditorOn(SqliteFieldFixture &f, const QString &field = QStringLiteral("b")) : TTessaly(f.window.get())
    {
        SetDataSource(f.source);
        SetDataField(field);
    }
};

// Runs the editor with the action done while its window is up, then closes it.
inline void whileEditorOpen(TFieldEditor *editor, const std::function<void(TCommonFieldEditForm *)> &action)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *w = static_cast<TCommonFieldEditForm *>(editor->EditForm());
        action(w);
        w->reject();
    });
    timer.start(0);
    QVERIFY(editor->Execute());
}
