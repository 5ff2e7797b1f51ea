// The field link a field view stands on: value and type of the current
// record's field, the edit sequence, the read-only flag, and notification.
#include "DataTestBackends.h"
#include "data/UDataSet.h"
#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "support/TestFiles.h"

#include <QSignalSpy>

using namespace datatest;

namespace {

// The fixture builds the chain link to source to ds in SetUp and points the link at "data" before
// any SQL is set, so the link stays inactive until a test opens the data set.
class FieldDataLinkTest : public LiveTest {
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        t = table(QStringLiteral("lnk"));
        // The blob and text column types come from the backend parameters, so each server gets
        // types it accepts.
        exec(QStringLiteral("create table %1 (id integer primary key, data %2, memo %3)")
                 .arg(t, QString::fromLatin1(GetParam().blobType), QString::fromLatin1(GetParam().clobType)));
        // Row 1 carries 8 bytes bound as a parameter, and row 2 is null in both columns for the
        // null checks.
        exec(QStringLiteral("insert into %1 values (1, ?, 'one')").arg(t), {QByteArray("\x89PNG\r\n\x1a\n", 8)});
        exec(QStringLiteral("insert into %1 values (2, null, null)").arg(t));
        ds.SetConnection(conn.get());
        source.SetDataSet(&ds);
        link.SetDataSource(&source);
        link.SetFieldName(QStringLiteral("data"));
    }
    void TearDown() override
    {
        // The data set is closed before the base teardown runs, so no open result remains on the
        // connection.
        ds.Close();
        LiveTest::TearDown();
    }
    // Members are destroyed in reverse order, so the link goes first, then the source, then the
    // data set each of them points at.
    QString t;
    TDataSet ds;
    TDataSource source;
    TFieldDataLink link;
};

TEST_P(FieldDataLinkTest, ShowsTheCurrentRecordsField)
{
    QSignalSpy changed(&link, &TFieldDataLink::dataChanged);
    EXPECT_FALSE(link.Active());
    // With no open data set there is no field, and Field() throws instead of returning one.
    EXPECT_THROW(link.Field(), EDatabaseError);
    ds.SetSQL(QStringLiteral("select * from %1 order by id").arg(t));
    ds.Open();
    EXPECT_TRUE(link.Active());
    // Opening may notify more than once, so the check asks only for at least one notification.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(link.DataType(), ftBlob);
    EXPECT_FALSE(link.IsNull());
    EXPECT_EQ(link.DataSize(), 8);
    EXPECT_EQ(link.Head(4), QByteArray("\x89PNG"));
    EXPECT_EQ(link.AsBytes(), QByteArray("\x89PNG\r\n\x1a\n", 8));
    changed.clear();
    ds.Next();
    // Moving to the next record sends exactly one notification.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(link.IsNull());
    // A null field gives a null QByteArray, not just an empty one.
    EXPECT_TRUE(link.AsBytes().isNull());
    link.SetFieldName(QStringLiteral("MEMO")); // names match without case, as the data set's do
    EXPECT_EQ(link.DataType(), ftMemo);
    EXPECT_TRUE(link.IsNull());
}

TEST_P(FieldDataLinkTest, EditsTheFieldAndThePostWritesIt)
{
    ds.SetSQL(QStringLiteral("select * from %1 order by id").arg(t));
    ds.Open();
    QSignalSpy editing(&link, &TFieldDataLink::editingChanged);
    EXPECT_TRUE(link.CanModify());
    EXPECT_FALSE(link.Editing());
    // Edit puts the data set into dsEdit and sends editingChanged once. Nothing is modified until
    // a value is set.
    EXPECT_TRUE(link.Edit());
    EXPECT_TRUE(link.Editing());
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_FALSE(link.Modified());
    ASSERT_EQ(editing.count(), 1);
    const QByteArray bytes = testenv::randomBytes(300000, 5);
    // A view that holds its edit until the record is written (the hex view).
    QObject view;
    // updateData fires during Post, before the record is written, so bytes set in this handler are
    // the ones the server stores.
    QObject::connect(&link, &TFieldDataLink::updateData, &view, [&] { link.SetBytes(bytes); });
    ds.Post();
    EXPECT_FALSE(link.Editing());
    EXPECT_EQ(scalar(QStringLiteral("select data from %1 where id = 1").arg(t)).toByteArray(), bytes);
    EXPECT_EQ(link.AsBytes(), bytes);
    // The handler is disconnected so later posts do not write these bytes again.
    QObject::disconnect(&link, &TFieldDataLink::updateData, &view, nullptr);

    // Text loaded as bytes into a text column is stored as that text.
    link.SetFieldName(QStringLiteral("memo"));
    // SetBytes brings the record back into editing by itself, since the data set is in browse
    // after the earlier Post.
    link.SetBytes(QStringLiteral("caf\u00e9").toUtf8());
    EXPECT_TRUE(link.Modified());
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select memo from %1 where id = 1").arg(t)), QStringLiteral("caf\u00e9"));

    // Cancel: the old value shows again and nothing is modified.
    link.SetText(QStringLiteral("never"));
    ds.Cancel();
    EXPECT_FALSE(link.Modified());
    EXPECT_EQ(link.AsText(), QStringLiteral("caf\u00e9"));
}

TEST_P(FieldDataLinkTest, ReadOnlyLinksAndResultsRefuseEdits)
{
    ds.SetSQL(QStringLiteral("select * from %1 order by id").arg(t));
    ds.Open();
    link.SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());
    // A read-only link refuses Edit and leaves the data set in browse, and SetBytes below throws
    // instead of doing nothing.
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_THROW(link.SetBytes("x"), EDatabaseError);
    // The data set in edit state does not make a read-only link editing.
    ds.Edit();
    EXPECT_FALSE(link.Editing());
    ds.Cancel();

    link.SetReadOnly(false);
    // The link stays attached across the reopen. A union result is read-only, yet its values still
    // read through the link.
    ds.SetSQL(QStringLiteral("select id, data from %1 union all select id, data from %1 where 1 = 0").arg(t));
    ds.Open();
    EXPECT_FALSE(link.CanModify());
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(link.AsBytes(), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

TEST_P(FieldDataLinkTest, ForgetsADataSourceThatGoesAway)
{
    ds.SetSQL(QStringLiteral("select * from %1 order by id").arg(t));
    ds.Open();
    {
        // other is destroyed at the end of this block, while the link still points at it.
        TDataSource other;
        other.SetDataSet(&ds);
        link.SetDataSource(&other);
        EXPECT_TRUE(link.Active());
    }
    // The link drops the destroyed source, goes inactive and reads as null instead of touching
    // freed memory.
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_TRUE(link.IsNull());
}

INSTANTIATE_TEST_SUITE_P(Live, FieldDataLinkTest, ::testing::ValuesIn(kBackends), backendName);

}
