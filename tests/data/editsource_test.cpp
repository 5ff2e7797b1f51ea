// The table a grid edit writes to is the one the database reads, under the
// session's own reading of the text (comments the server runs, nested
// comments, escape strings, sql_mode); results from a view or a join stay
// read-only.
#include "DataTestBackends.h"
#include "data/UDataSet.h"

#include <QScopeGuard>

using namespace datatest;

namespace {

class EditSourceTest : public LiveTest {
protected:
    // (id key, name) with one row: 1, 'one'.
    QString oneRow(const QString &stem)
    {
        const QString t = table(stem);
        exec(QStringLiteral("create table %1 (id integer primary key, name varchar(40))").arg(t));
        exec(QStringLiteral("insert into %1 values (1, 'one')").arg(t));
        return t;
    }
    // Opens the text, sets the name of its first row and posts it.
    void editName(const QString &sql)
    {
        TDataSet ds;
        ds.SetConnection(conn.get());
        ds.SetSQL(sql);
        ds.Open();
        ASSERT_TRUE(ds.CanModify()) << sql.toStdString() << ": " << ds.ReadOnlyReason().toStdString();
        ds.Edit();
        ds.SetText(ds.FieldByName(QStringLiteral("name")), QStringLiteral("edited"));
        ds.Post();
    }
    bool readOnly(const QString &sql)
    {
        TDataSet ds;
        ds.SetConnection(conn.get());
        ds.SetSQL(sql);
        ds.Open();
        return ds.Active() && !ds.CanModify();
    }
    QString nameIn(const QString &t) { return text(QStringLiteral("select name from %1 where id = 1").arg(t)); }
    char server() const { return GetParam().server; }
};

TEST_P(EditSourceTest, AnEditGoesToTheTableTheServerReads)
{
    if (server() != 'M')
        GTEST_SKIP() << "MariaDB's executable comments";
    const QString a = oneRow(QStringLiteral("a"));
    const QString b = oneRow(QStringLiteral("b"));
    editName(QStringLiteral("select * from /*! %1 */ %2").arg(b, a));
    EXPECT_EQ(nameIn(b), QStringLiteral("edited"));
    // a still holding 'one' shows the edit did not go to the table named outside the comment.
    EXPECT_EQ(nameIn(a), QStringLiteral("one"));
}

TEST_P(EditSourceTest, TheSessionsSqlModeReadsTheText)
{
    if (server() != 'M')
        GTEST_SKIP() << "MariaDB's sql_mode";
    const QString t = oneRow(QStringLiteral("mode"));
    // Under ANSI_QUOTES, double quotes delimit identifiers, so the backticks table() puts around
    // the name are stripped before it is wrapped in double quotes.
    QString plain = t;
    plain.remove(u'`');
    const struct {
        const char *mode;
        QString sql;
    } cases[] = {
        {"ANSI_QUOTES", QStringLiteral("select * from \"%1\"").arg(plain)},
        {"NO_BACKSLASH_ESCAPES", QStringLiteral("select 'a\\' as x, id, name from %1").arg(t)},
    };
    // Each pass first resets the name to 'one', so an edit left by an earlier pass cannot satisfy
    // this pass's check.
    for (const auto &c : cases) {
        exec(QStringLiteral("update %1 set name = 'one'").arg(t));
        // The mode is set on the data set's own session before the text is opened. Under
        // NO_BACKSLASH_ESCAPES, 'a\' ends at its second quote and the from clause that follows is
        // real; without that mode the backslash would escape the quote.
        conn->ExecSQL(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(c.mode)));
        editName(c.sql);
        EXPECT_EQ(nameIn(t), QStringLiteral("edited")) << c.mode;
        // This restore runs even when a check fails, because a failed ASSERT inside editName only
        // returns from that helper.
        conn->ExecSQL(QStringLiteral("set session sql_mode = default"));
    }
}

TEST_P(EditSourceTest, NestedCommentsAndEscapeStringsReadAsTheServerReadsThem)
{
    if (server() != 'P')
        GTEST_SKIP() << "PostgreSQL's comments and strings";
    const QString t = oneRow(QStringLiteral("pg"));
    const QString texts[] = {
        QStringLiteral("select * from %1 /* x /* nested */ y */").arg(t),
        QStringLiteral("select E'\\'' as q, * from %1").arg(t),
    };
    for (const QString &sql : texts) {
        exec(QStringLiteral("update %1 set name = 'one'").arg(t));
        editName(sql);
        EXPECT_EQ(nameIn(t), QStringLiteral("edited")) << sql.toStdString();
    }
}

TEST_P(EditSourceTest, AQualifiedNameIsTheSameTable)
{
    if (server() == 'S')
        GTEST_SKIP() << "a server's schema";
    // The skip reason is the one given in the message.
    if (odbc() && server() == 'M')
        GTEST_SKIP() << "the MariaDB connector's catalog takes no schema (a database is its catalog)";
    const QString t = oneRow(QStringLiteral("qual"));
    // The schema is public on the 'P' backend; on the others it is the named test database.
    const QString schema = server() == 'P' ? QStringLiteral("public") : QStringLiteral("quorvane_test");
    // The qualified name has to resolve to the same table as the plain name nameIn() reads.
    editName(QStringLiteral("select * from %1.%2").arg(schema, t));
    EXPECT_EQ(nameIn(t), QStringLiteral("edited"));
}

TEST_P(EditSourceTest, ResultsThroughAViewOrAJoinAreReadOnly)
{
    const QString t = oneRow(QStringLiteral("base"));
    const QString u = oneRow(QStringLiteral("other"));
    const QString v = q(testenv::uniqueName(QStringLiteral("view")));
    exec(QStringLiteral("create view %1 as select id, name from %2").arg(v, t));
    // The guard drops the view when the test body ends, whether or not the checks pass.
    const auto dropView = qScopeGuard([&] { exec(QStringLiteral("drop view ") + v); });
    EXPECT_TRUE(readOnly(QStringLiteral("select * from %1").arg(v)));
    // An explicit join and the comma join below must both come out read-only, even though every
    // selected column comes from t.
    EXPECT_TRUE(readOnly(QStringLiteral("select %1.id, %1.name from %1 join %2 on %1.id = %2.id").arg(t, u)));
    EXPECT_TRUE(readOnly(QStringLiteral("select %1.id, %1.name from %1, %2").arg(t, u)));
}

INSTANTIATE_TEST_SUITE_P(Live, EditSourceTest, ::testing::ValuesIn(kBackends), backendName);

} // namespace
