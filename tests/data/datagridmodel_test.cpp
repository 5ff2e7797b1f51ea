// The grid model's edits on live databases: a typed value the row refuses
// keeps the row from being stored (by submit or by a move to another row)
// until the cell is typed again or its typing is dropped; what reached the
// table is read from a separate connection.
#include "DataTestBackends.h"
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"

#include <QSignalSpy>

using namespace datatest;

namespace {

class DataGridModelTest : public LiveTest {
protected:
    // pk(id integer primary key, name, qty integer, note), rows 1..3.
    QString pk()
    {
        const QString t = table(QStringLiteral("pk"));
        exec(QStringLiteral("create table %1 (id integer primary key, name varchar(20), qty integer, note varchar(20))")
                 .arg(t));
        exec(QStringLiteral("insert into %1 values (1, 'n1', 1, 'x'), (2, 'n2', 2, 'x'), (3, 'n3', 3, 'x')").arg(t));
        return t;
    }
    // What the table holds, "id:name:qty" a row.
    QStringList rows(const QString &t)
    {
        QSqlQuery q(check->db);
        EXPECT_TRUE(q.exec(QStringLiteral("select id, name, qty from %1 order by id").arg(t)));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out;
    }
};

TEST_P(DataGridModelTest, ARefusedValueKeepsTheRowFromBeingStored)
{
    const QString t = pk();
    const QStringList before = rows(t);
    TDataSet ds;
    ds.SetConnection(conn.get());
    ds.SetSQL(QStringLiteral("select * from %1 order by id").arg(t));
    ds.Open();
    TDataGridModel model;
    model.SetDataSet(&ds);
    QSignalSpy errors(&model, &TDataGridModel::errorOccurred);
    ds.SetRecNo(2);

    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("A10")));
    EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("abc")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(model.RefusedCell(), model.index(1, 2));

    // Neither a submit nor an edit of another row stores the name alone.
    EXPECT_FALSE(model.submit());
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("elsewhere")));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(ds.CurrentRow(), 1);
    EXPECT_EQ(rows(t), before);

    // Typed again, the row goes whole.
    EXPECT_TRUE(model.setData(model.index(1, 2), QStringLiteral("42")));
    EXPECT_FALSE(model.RefusedCell().isValid());
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(rows(t), QStringList({"1:n1:1", "2:A10:42", "3:n3:3"}));

    // On a new row: nothing of it is stored; revert drops the typing and the row.
    ds.Insert();
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("7")));
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("new")));
    EXPECT_FALSE(model.setData(model.index(1, 2), QStringLiteral("1x")));
    EXPECT_FALSE(model.submit());
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(rows(t).size(), 3);
    model.revert();
    EXPECT_FALSE(model.RefusedCell().isValid());
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(rows(t).size(), 3);

    // A refusal dropped with the row's cancel leaves the next edit free.
    ds.SetRecNo(1);
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("abc")));
    ds.Cancel();
    EXPECT_FALSE(model.RefusedCell().isValid());
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("B")));
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(rows(t).at(0), QStringLiteral("1:B:1"));
}

INSTANTIATE_TEST_SUITE_P(Live, DataGridModelTest, ::testing::ValuesIn(kBackends), backendName);

} // namespace
