// The record cursor and the grid model on live databases: paging, edits,
// inserts and deletes seen from a separate connection, failed posts that
// keep the row, read-only results, large objects read only on demand.
#include "DataTestBackends.h"
#include "data/UDataGridModel.h"
#include "data/UDataSet.h"
#include "support/TestFiles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <functional>

using namespace datatest;

namespace {

// Fixture for the record-cursor tests. It adds a builder for a small keyed table and a helper that
// opens a data set on the program connection. Every check of what reached the table goes through
// the separate check connection inherited from LiveTest.
class DataSetTest : public LiveTest {
protected:
    // id key, name NOT NULL, code UNIQUE, note, three rows.
    QString people()
    {
        // Each call returns a fresh, uniquely named table that TearDown drops, so tests and
        // backends never see each other's rows.
        const QString t = table(QStringLiteral("people"));
        // The note column takes the backend's clobType, so it is a large-object text kind on every
        // backend. The NOT NULL on name and the UNIQUE on code are the two constraints
        // FailedPostRaisesTheServersMessageAndKeepsTheRow breaks on purpose.
        exec(
            QStringLiteral(
                "create table %1 (id integer primary key, name varchar(40) not null, code varchar(10) unique, note %2)")
                .arg(t, QString::fromLatin1(GetParam().clobType)));
        // Ids 1 to 3 with codes a, b and c. Only row 2 has a note, so tests can tell a written
        // NULL from an untouched one.
        exec(
            QStringLiteral("insert into %1 values (1, 'one', 'a', null), (2, 'two', 'b', 'x'), (3, 'three', 'c', null)")
                .arg(t));
        return t;
    }
    // A failed ASSERT_TRUE inside this void helper only returns from the helper. The calling test
    // keeps running on an inactive data set, and its own checks then fail.
    void open(TDataSet &ds, const QString &sql)
    {
        ds.SetConnection(conn.get());
        ds.SetSQL(sql);
        ds.Open();
        ASSERT_TRUE(ds.Active());
    }
};

// Page size 50 over 100000 rows: opening must read one page, not the whole result. Fetching more,
// jumping ahead, posting and going to the last row then each read only what they need.
TEST_P(DataSetTest, FirstPageShowsAfterReadingOnlyAboutAPage)
{
    // Ids 1 to 100000, named "n" plus the id. Even ids get a two-byte large object and odd ids
    // NULL, so the first rows alternate between sized and null cells.
    const QString t = table(QStringLiteral("big"));
    exec(QStringLiteral("create table %1 (id integer primary key, name varchar(20), data %2)")
             .arg(t, QString::fromLatin1(GetParam().blobType)));
    const char server = GetParam().server;
    if (server == 'P') {
        // PostgreSQL builds the rows with generate_series and a bytea escape literal.
        exec(QStringLiteral("insert into %1 select n, 'n' || n, case when n % 2 = 0 then '\\x00ff'::bytea end "
                            "from generate_series(1, 100000) n")
                 .arg(t));
    } else {
        // Both this setting and the insert run on the same check connection, so the raised limit
        // holds for the recursive query that counts to 100000.
        if (server == 'M')
            exec(QStringLiteral("set max_recursive_iterations = 100000"));
        // SQLite and MariaDB share the recursive CTE. Only the string concatenation differs:
        // SQLite uses || and MariaDB gets concat().
        exec(QStringLiteral(
                 "insert into %1 with recursive c(n) as (select 1 union all select n + 1 from c where n < 100000) "
                 "select n, %2, case when n % 2 = 0 then x'00ff' end from c")
                 .arg(t, server == 'S' ? QStringLiteral("'n' || n") : QStringLiteral("concat('n', n)")));
    }
    TDataSet ds;
    // Set before Open so the first fetch already uses 50 rows.
    ds.SetPageSize(50);
    TDataGridModel model;
    // Attaching the model before opening lets it see the open and take the first page as its row
    // count.
    model.SetDataSet(&ds);
    open(ds, QStringLiteral("select * from %1 order by id").arg(t));
    // Row count and rows read agree: the grid shows exactly what has been fetched, 50 of 100000.
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_EQ(ds.RowsRead(), 50);
    EXPECT_EQ(model.columnCount(), 3);
    // Row index 49 is record 50, id 50, so the name is "n50".
    EXPECT_EQ(model.data(model.index(49, 1)).toString(), QStringLiteral("n50"));
    // Row index 1 is id 2, even, so its object holds two bytes. The size is known without reading
    // the value, and row 0 (id 1, odd) is NULL.
    EXPECT_EQ(model.data(model.index(1, 2), TDataGridModel::DataSizeRole).toLongLong(), 2);
    EXPECT_TRUE(model.data(model.index(0, 2), TDataGridModel::IsNullRole).toBool());
    // fetchMore reads one more page, so 50 rows become 100.
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(ds.RowsRead(), 100);
    // Reaching record 170 fetches whole pages past it. From 100 rows that takes two more pages, to
    // 150 and then 200, which is why RecordCount and rowCount both read 200.
    ds.SetRecNo(170);
    EXPECT_EQ(ds.RecNo(), 170);
    EXPECT_EQ(ds.RecordCount(), 200);
    EXPECT_EQ(model.rowCount(), 200);
    // A post while the rest of the rows is still unread loses none of them.
    // Servers that cannot run it beside an unread result have the rest
    // fetched into the cache first (not read into memory whole).
    ds.SetRecNo(1);
    // Editing record 1 while most of the result is unread: the post must not cut the pending
    // result short.
    ds.Edit();
    ds.SetText(1, QStringLiteral("first"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 1").arg(t)), QStringLiteral("first"));
    // On SQLite the 200 cached rows stay as they are. On the servers the post first made the data
    // set fetch the remaining rows, so the count becomes the full 100000.
    EXPECT_EQ(ds.RecordCount(), server == 'S' ? 200 : 100000);
    EXPECT_EQ(model.rowCount(), ds.RecordCount());
    ds.SetRecNo(2);
    // Record 2 has an even id, so Value reads its whole two-byte object on demand.
    EXPECT_EQ(ds.Value(2).toByteArray(), QByteArray("\x00\xff", 2));
    // Last reaches the final row, 100000. Nothing is left to fetch, and the name shows the row
    // really came from the server.
    ds.Last();
    EXPECT_EQ(ds.RecNo(), 100000);
    EXPECT_EQ(model.rowCount(), 100000);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(ds.Value(1).toString(), QStringLiteral("n100000"));
}

// An Open whose statement returns no rows still runs it: the update lands, but the data set
// reports no query and stays inactive.
TEST_P(DataSetTest, AStatementWithoutRowsLeavesItInactive)
{
    const QString t = people();
    TDataSet ds;
    ds.SetConnection(conn.get());
    ds.SetSQL(QStringLiteral("update %1 set note = 'run' where id = 1").arg(t));
    ds.Open();
    EXPECT_FALSE(ds.IsQuery());
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(text(QStringLiteral("select note from %1 where id = 1").arg(t)), QStringLiteral("run"));
    // A select naming an unknown column raises EDatabaseError from Open and also leaves the data
    // set inactive.
    ds.SetSQL(QStringLiteral("select nothing from %1").arg(t));
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

// 1 / (n - 5000) divides by zero at n = 5000, so rows 1 to 4999 come back before the server
// reports the failing row.
TEST_P(DataSetTest, ARowTheServerCannotGiveEndsTheFetchWithItsMessage)
{
    if (GetParam().server != 'P')
        GTEST_SKIP() << "only PostgreSQL fails in the middle of a result here";
    TDataSet ds;
    ds.SetPageSize(100);
    TDataGridModel model;
    model.SetDataSet(&ds);
    // The spy is attached before the open so it catches the error raised by a later fetch.
    QSignalSpy errors(&model, &TDataGridModel::errorOccurred);
    ds.SetConnection(conn.get());
    ds.SetSQL(QStringLiteral("select n, 1 / (n - 5000) as q from generate_series(1, 10000) n"));
    // The two client kinds differ only in when the division error shows up: at Open for ODBC,
    // during paging for the native client.
    if (odbc()) {
        // The ODBC driver reads the whole result on open: the open fails.
        try {
            ds.Open();
            ADD_FAILURE() << "the open read past the failing row";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("division by zero"))) << e.message().toStdString();
        }
        EXPECT_FALSE(ds.Active());
        return;
    }
    // The native client streams: the first pages show, the fetch stops at the row.
    ds.Open();
    // The loop ends because a failed fetch leaves canFetchMore false, as the check below confirms.
    // Pages of 100 get through 4900 rows, and the last page stops at the bad row.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(QStringLiteral("division by zero")));
    // Exactly the 4999 good rows stay in the grid; the failing row adds none.
    EXPECT_EQ(model.rowCount(), 4999);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}

// Page size 2 over three rows makes the second Next cross into a second page. Eof and Bof become
// true only on an attempt to move past an end, and the record number stays on the end row.
TEST_P(DataSetTest, MovesLikeARecordCursor)
{
    const QString t = people();
    TDataSet ds;
    ds.SetPageSize(2);
    open(ds, QStringLiteral("select * from %1 order by id").arg(t));
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Eof()); // on the last row, not yet past it
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.Eof());
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Eof());
    EXPECT_FALSE(ds.Bof());
    ds.First();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);

    // Refresh shows what another connection changed, on the same record.
    ds.SetRecNo(2);
    // Both changes are made on the check connection, which the data set cannot see until Refresh.
    exec(QStringLiteral("update %1 set name = 'changed' where id = 2").arg(t));
    exec(QStringLiteral("delete from %1 where id = 3").arg(t));
    // Refresh re-reads the result yet stays on record 2. It shows the new name and drops the
    // deleted row, so two records remain.
    ds.Refresh();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.Value(1).toString(), QStringLiteral("changed"));
    EXPECT_EQ(ds.RecordCount(), 2);
    // With two rows, Last is record 2; after the refresh the cursor is still there.
    ds.Last();
    ds.Refresh(); // record 2 is the last one still there
    EXPECT_EQ(ds.RecNo(), 2);

    // An empty result is at Bof and Eof at once, with record number 0. IsNull on a field without
    // any row reports true instead of failing.
    TDataSet empty;
    open(empty, QStringLiteral("select * from %1 where id < 0").arg(t));
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.IsNull(0));
}

TEST_P(DataSetTest, EditsArePostedAndSeenFromAnotherConnection)
{
    const QString t = people();
    TDataSet ds;
    // Connected before the open, so the spy counts the open, Edit and Post transitions, at least
    // three.
    QSignalSpy states(&ds, &TDataSet::stateChanged);
    open(ds, QStringLiteral("select * from %1 order by id").arg(t));
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    ds.SetRecNo(2);
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    // FieldByName turns a column name into the field index the setters take. An invalid QVariant
    // writes NULL, as the check on the note shows.
    ds.SetText(ds.FieldByName(QStringLiteral("name")), QStringLiteral("deux"));
    ds.SetValue(ds.FieldByName(QStringLiteral("note")), QVariant());
    ds.Post();
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 2").arg(t)), QStringLiteral("deux"));
    EXPECT_TRUE(scalar(QStringLiteral("select note from %1 where id = 2").arg(t)).isNull());
    // Row 1 keeping its name shows the update hit only the row with key 2.
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 1").arg(t)), QStringLiteral("one"));
    EXPECT_EQ(ds.Value(1).toString(), QStringLiteral("deux"));
    EXPECT_GE(states.count(), 3);

    // The key is not in the select list: it is read along, unseen.
    TDataSet names;
    // Rows come back as ids 3 then 2. The first Next moves to id 2, and the hidden id is what the
    // later post uses to find that row.
    open(names, QStringLiteral("select name from %1 where id > 1 order by id desc").arg(t));
    ASSERT_TRUE(names.CanModify()) << names.ReadOnlyReason().toStdString();
    EXPECT_EQ(names.FieldCount(), 1);
    names.Next();
    names.Edit();
    names.SetText(0, QStringLiteral("zwei"));
    // Row id 3 is untouched, so the post from Next hit only id 2.
    names.Next(); // moving on posts
    EXPECT_EQ(names.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 2").arg(t)), QStringLiteral("zwei"));
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 3").arg(t)), QStringLiteral("three"));

    // Cancel drops the buffer and the row shows what it had.
    names.First();
    // First is the id 3 row. After Cancel both the data set and the table still read "three".
    names.Edit();
    names.SetText(0, QStringLiteral("never"));
    names.Cancel();
    EXPECT_EQ(names.Value(0).toString(), QStringLiteral("three"));
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 3").arg(t)), QStringLiteral("three"));

    // The key itself may change: the row is found by its new key afterwards.
    ds.First();
    ds.Edit();
    ds.SetText(0, QStringLiteral("100"));
    ds.Post();
    ds.Edit();
    ds.SetText(1, QStringLiteral("hundred"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 100").arg(t)), QStringLiteral("hundred"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 3);
}

// Insert adds a grid row at once, Post keeps it and Cancel removes it again. Delete takes the row
// out of both the table and the grid and moves the cursor to the next row.
TEST_P(DataSetTest, InsertsAndDeletes)
{
    const QString t = people();
    TDataSet ds;
    TDataGridModel model;
    model.SetDataSet(&ds);
    // Checks every signal of the model against its counts (aborts on a fault);
    // all rows come with the first page, so its own fetchMore finds nothing.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Selecting only id, name and code leaves note out. The new row's NULL code does not clash
    // with the UNIQUE codes a, b and c.
    open(ds, QStringLiteral("select id, name, code from %1 order by id").arg(t));
    ds.Last();
    ds.Insert();
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    // In insert state the unsaved row already counts in the model: 3 stored rows plus 1 new.
    EXPECT_EQ(model.rowCount(), 4);
    ds.SetText(0, QStringLiteral("10"));
    ds.SetText(1, QStringLiteral("ten"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select name from %1 where id = 10").arg(t)), QStringLiteral("ten"));
    EXPECT_EQ(ds.RecordCount(), 4);

    // A second insert that is cancelled leaves 4 rows in both the model and the table.
    ds.Insert();
    ds.SetText(1, QStringLiteral("dropped"));
    ds.Cancel();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 4);

    ds.First();
    // Deleting record 1 (id 1) leaves 3 rows, and the cursor lands on id 2.
    ds.Delete();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id = 1").arg(t)).toInt(), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(ds.Value(0).toLongLong(), 2);
}

// A view moves its current row off a row that goes and posts what is
// pending there; a cancelled insert must not be pending any more by then.
TEST_P(DataSetTest, ACancelledInsertIsNoLongerPendingWhenItsRowGoes)
{
    // The slot runs while Cancel removes the new row. It records the state at that moment and
    // calls CheckBrowseMode the way a view would.
    const QString t = table(QStringLiteral("cancelins"));
    exec(QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(t));
    exec(QStringLiteral("insert into %1 values (1, 'one')").arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select id, name from %1").arg(t));
    QList<TDataSetState> seen;
    QObject::connect(&ds, &TDataSet::rowsAboutToBeRemoved, &ds, [&] {
        seen << ds.State();
        try {
            // Exceptions are caught in the slot so a failing post inside it cannot escape through
            // the signal emission into Cancel.
            ds.CheckBrowseMode();
        } catch (const Exception &) {
        }
    });
    ds.Insert();
    ds.SetText(1, QStringLiteral("dropped"));
    ds.Cancel();
    // Exactly one removal was seen, and it came after the state had already returned to browse, so
    // CheckBrowseMode had nothing to post.
    EXPECT_EQ(seen, QList<TDataSetState>{TDataSetState::dsBrowse});
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.CurrentRow(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 1);
}

// Leaving a new row nothing was typed into drops it instead of storing an
// empty row; a move counts from where that row stood, as the caller saw the
// rows. A value typed into it is stored by the same move.
TEST_P(DataSetTest, LeavingANewRowNeverTypedIntoDropsIt)
{
    // Four stored rows. Each case inserts at record 3, leaves the empty new row one way, and
    // checks where the cursor lands once that row is dropped.
    const QString t = table(QStringLiteral("leavenew"));
    exec(QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(t));
    exec(QStringLiteral("insert into %1 values (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')").arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select id, name from %1 order by id").arg(t));
    // The new row goes in before key 3: the rows are 1, 2, new, 3, 4.
    const struct {
        const char *move;
        std::function<void()> act;
        qlonglong landsOn;
    } cases[] = {
        {"Next", [&] { ds.Next(); }, 3},
        {"Prior", [&] { ds.Prior(); }, 2},
        {"MoveBy(2)", [&] { ds.MoveBy(2); }, 4},
        {"MoveBy(-2)", [&] { ds.MoveBy(-2); }, 1},
        {"SetRecNo(4)", [&] { ds.SetRecNo(4); }, 3},
        {"SetRecNo(2)", [&] { ds.SetRecNo(2); }, 2},
        {"First", [&] { ds.First(); }, 1},
        {"Last", [&] { ds.Last(); }, 4},
        {"CheckBrowseMode", [&] { ds.CheckBrowseMode(); }, 3},
    };
    for (const auto &c : cases) {
        // Each case starts from browse mode on record 3, so every run inserts before key 3 and
        // sees 5 rows.
        ds.SetRecNo(3);
        ds.Insert();
        ASSERT_EQ(ds.RecordCount(), 5) << c.move;
        c.act();
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse) << c.move;
        EXPECT_EQ(ds.RecordCount(), 4) << c.move;
        EXPECT_EQ(ds.Value(0).toLongLong(), c.landsOn) << c.move;
        // The table still has 4 rows after every case: no empty row was ever stored.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 4) << c.move;
    }
    ds.SetRecNo(3);
    ds.Insert();
    // With a key typed, the same Next stores the row (id 10) and still moves on to key 3.
    ds.SetText(0, QStringLiteral("10"));
    ds.Next();
    EXPECT_EQ(ds.Value(0).toLongLong(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id = 10").arg(t)).toInt(), 1);
}

// The key column takes the backend's autoKey type and state has a default. Post should take back
// both the generated key and the default.
TEST_P(DataSetTest, InsertTakesTheKeyAndDefaultsTheDatabaseGives)
{
    const QString t = table(QStringLiteral("auto"));
    exec(QStringLiteral("create table %1 (id %2, name varchar(20), state varchar(10) default 'new')")
             .arg(t, QString::fromLatin1(GetParam().autoKey)));
    // The check connection's insert takes key 1, so the data set's insert must come back with 2.
    exec(QStringLiteral("insert into %1 (name) values ('first')").arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select * from %1").arg(t));
    ds.Insert();
    ds.SetText(1, QStringLiteral("second"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select state from %1 where name = 'second'").arg(t)), QStringLiteral("new"));
    // Over ODBC the new key stays unknown. Posting that row again then raises EDatabaseError
    // instead of writing some other row.
    if (odbc()) {
        // The data source does not tell the key it made: the row says so when it is written again.
        ds.Edit();
        ds.SetText(2, QStringLiteral("seen"));
        EXPECT_THROW(ds.Post(), EDatabaseError);
        return;
    }
    EXPECT_EQ(ds.Value(0).toLongLong(), 2);
    EXPECT_EQ(ds.Value(2).toString(), QStringLiteral("new"));
    // ...so the new row can be edited at once.
    ds.Edit();
    ds.SetText(2, QStringLiteral("seen"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select state from %1 where name = 'second'").arg(t)), QStringLiteral("seen"));
}

// Setting name to NULL breaks NOT NULL. The failed Post must raise the server's message, emit
// postFailed once, and keep the row in edit state with what was typed.
TEST_P(DataSetTest, FailedPostRaisesTheServersMessageAndKeepsTheRow)
{
    const QString t = people();
    TDataSet ds;
    QSignalSpy failed(&ds, &TDataSet::postFailed);
    open(ds, QStringLiteral("select * from %1 order by id").arg(t));
    ds.Edit();
    ds.SetText(3, QStringLiteral("keep me"));
    ds.SetValue(1, QVariant());
    try {
        ds.Post();
        FAIL() << "the NOT NULL violation was not raised";
    } catch (const EDatabaseError &e) {
        // notNullWords is the backend's wording for the violation, matched without regard to case.
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(GetParam().notNullWords), Qt::CaseInsensitive))
            << e.message().toStdString();
    }
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(ds.Value(3).toString(), QStringLiteral("keep me"));
    // Next first posts the pending row. The post fails again, so the cursor stays on record 1.
    EXPECT_THROW(ds.Next(), EDatabaseError); // moving on posts, and fails again
    EXPECT_EQ(ds.RecNo(), 1);
    // With a name typed, the post succeeds and stores the note kept from the earlier attempt.
    ds.SetText(1, QStringLiteral("uno"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select note from %1 where id = 1").arg(t)), QStringLiteral("keep me"));

    // A duplicate in a UNIQUE column, typed into the grid: the model reports
    // the message when the row is left, and the row keeps its value.
    TDataGridModel model;
    // The model joins a data set that is already open and positioned, so the tester checks the
    // signals from here on.
    model.SetDataSet(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy errors(&model, &TDataGridModel::errorOccurred);
    // Row index 1 is id 2. Code "a" duplicates id 1's code, but nothing is posted until the row is
    // left.
    ASSERT_TRUE(model.setData(model.index(1, 2), QStringLiteral("a")));
    // Editing row index 2 leaves id 2, which posts it and breaks UNIQUE. setData refuses and the
    // cursor stays on record 2.
    EXPECT_FALSE(model.setData(model.index(2, 1), QStringLiteral("drei")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(
        errors.at(0).at(0).toString().contains(QString::fromLatin1(GetParam().uniqueWords), Qt::CaseInsensitive))
        << errors.at(0).at(0).toString().toStdString();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("a"));
    // submit posts the same duplicate again and fails. A new code, "z", then goes through.
    EXPECT_FALSE(model.submit());
    ASSERT_TRUE(model.setData(model.index(1, 2), QStringLiteral("z")));
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(text(QStringLiteral("select code from %1 where id = 2").arg(t)), QStringLiteral("z"));
}

// Each select here lacks a single table key to find a row by. Every one must open read-only and
// refuse Edit, Insert and Delete, and its grid cells are not editable.
TEST_P(DataSetTest, ResultsWithoutAKeyAreReadOnly)
{
    const QString t = people();
    const QString loose = table(QStringLiteral("loose"));
    exec(QStringLiteral("create table %1 (a integer, b varchar(10))").arg(loose));
    exec(QStringLiteral("insert into %1 values (1, 'x')").arg(loose));
    const bool sqlite = GetParam().server == 'S';
    const QStringList readOnly = {
        QStringLiteral("select p.name, q.name from %1 p join %1 q on p.id = q.id").arg(t),
        QStringLiteral("select 1 + 1 as two"),
        QStringLiteral("select count(*) from %1").arg(t),
        QStringLiteral("select name from %1 union all select name from %1").arg(t),
        QStringLiteral("select distinct name from %1").arg(t),
    };
    for (const QString &sql : readOnly) {
        TDataSet ds;
        open(ds, sql);
        EXPECT_FALSE(ds.CanModify()) << sql.toStdString();
        // Field 0 is read-only in each of these results as well.
        EXPECT_TRUE(ds.FieldReadOnly(0));
        EXPECT_THROW(ds.Edit(), EDatabaseError);
        EXPECT_THROW(ds.Insert(), EDatabaseError);
        EXPECT_THROW(ds.Delete(), EDatabaseError);
        TDataGridModel model;
        model.SetDataSet(&ds);
        EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    }
    // A table without a key: SQLite finds its rows by rowid, the servers cannot.
    TDataSet ds;
    open(ds, QStringLiteral("select * from %1").arg(loose));
    EXPECT_EQ(ds.CanModify(), sqlite);
    EXPECT_EQ(ds.FieldCount(), 2);
    if (sqlite) {
        ds.Edit();
        ds.SetText(1, QStringLiteral("y"));
        ds.Post();
        EXPECT_EQ(text(QStringLiteral("select b from %1").arg(loose)), QStringLiteral("y"));
    }
    // A key that does not read back exactly finds no row for sure.
    const QString stamped = table(QStringLiteral("stamped"));
    exec(QStringLiteral("create table %1 (at timestamp primary key, b varchar(10))").arg(stamped));
    TDataSet byTime;
    open(byTime, QStringLiteral("select * from %1").arg(stamped));
    EXPECT_FALSE(byTime.CanModify());
    EXPECT_TRUE(byTime.ReadOnlyReason().contains(QStringLiteral("exactly")));
    // An expression beside the key: the row can be written, the expression not.
    TDataSet mixed;
    open(mixed, QStringLiteral("select id, upper(name) as big from %1").arg(t));
    EXPECT_TRUE(mixed.CanModify());
    EXPECT_FALSE(mixed.FieldReadOnly(0));
    EXPECT_TRUE(mixed.FieldReadOnly(1));
}

TEST_P(DataSetTest, LargeObjectsAreReadWholeOnlyWhenAskedFor)
{
    // Row 1 holds 3145735 bytes (3 * 1024 * 1024 + 7) and a short text with an accented letter,
    // row 2 holds NULLs, and row 3 an empty object and an empty text.
    const QString t = table(QStringLiteral("lobs"));
    exec(QStringLiteral("create table %1 (id integer primary key, data %2, memo %3)")
             .arg(t, QString::fromLatin1(GetParam().blobType), QString::fromLatin1(GetParam().clobType)));
    const QByteArray bytes = testenv::randomBytes(3 * 1024 * 1024 + 7, 13);
    exec(QStringLiteral("insert into %1 values (1, ?, ?)").arg(t), {bytes, QStringLiteral("text \u00e9")});
    exec(QStringLiteral("insert into %1 values (2, null, null)").arg(t));
    exec(QStringLiteral("insert into %1 values (3, ?, '')").arg(t), {QByteArray("", 0)});
    // All three queries give the same rows. In the coalesce and union forms the object is not a
    // plain table column, and it must still be read on demand.
    for (const QString &sql :
         {QStringLiteral("select * from %1 order by id").arg(t),
          // Computed: no table column to read them from again.
          QStringLiteral("select id, coalesce(data, data) as d, coalesce(memo, memo) as m from %1 order by id").arg(t),
          QStringLiteral("select id, data, memo from %1 union all select id, data, memo from %1 where 1 = 0 order by 1")
              .arg(t)}) {
        TDataSet ds;
        TDataGridModel model;
        model.SetDataSet(&ds);
        open(ds, sql);
        // The grid holds sizes, not values.
        EXPECT_EQ(ds.CachedValue(0, 1).typeId(), QMetaType::LongLong);
        EXPECT_EQ(model.data(model.index(0, 1), TDataGridModel::DataSizeRole).toLongLong(), bytes.size());
        EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
        EXPECT_TRUE(model.data(model.index(0, 1), TDataGridModel::IsLobRole).toBool());
        EXPECT_EQ(model.data(model.index(0, 1), TDataGridModel::FieldTypeRole).toInt(), int(ftBlob));
        // Row 2's NULL and row 3's empty object differ: row 3 is not null and has size 0.
        EXPECT_TRUE(model.data(model.index(1, 1), TDataGridModel::IsNullRole).toBool());
        EXPECT_FALSE(model.data(model.index(2, 1), TDataGridModel::IsNullRole).toBool());
        EXPECT_EQ(model.data(model.index(2, 1), TDataGridModel::DataSizeRole).toLongLong(), 0);
        // Large-object cells are not editable in the grid.
        EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        // The view choice reads a head; the editor the whole value, byte for byte.
        EXPECT_EQ(ds.ValueHead(1, 16), bytes.left(16)) << sql.toStdString();
        EXPECT_EQ(ds.ValueHead(2, 3), QByteArray("tex"));
        EXPECT_EQ(ds.Value(1).toByteArray(), bytes) << sql.toStdString();
        EXPECT_EQ(ds.Value(2).toString(), QStringLiteral("text \u00e9"));
        // On the NULL row, Value and ValueHead are both null.
        ds.Next();
        EXPECT_TRUE(ds.IsNull(1));
        EXPECT_TRUE(ds.Value(1).isNull());
        EXPECT_TRUE(ds.ValueHead(1, 4).isNull());
    }
}

// Values "value 10", "value 20" and "value 30", selected through coalesce so they are computed.
// Reading one must fetch the row by its key, not by its position in the result.
TEST_P(DataSetTest, AComputedLargeObjectIsReadFromTheRowWithItsKey)
{
    const QString t = table(QStringLiteral("computed"));
    exec(QStringLiteral("create table %1 (id integer primary key, data %2)")
             .arg(t, QString::fromLatin1(GetParam().blobType)));
    for (int id : {10, 20, 30})
        exec(QStringLiteral("insert into %1 values (%2, ?)").arg(t).arg(id),
             {QByteArray("value ") + QByteArray::number(id)});
    TDataSet ds;
    open(ds, QStringLiteral("select id, coalesce(data, data) as d from %1 order by id").arg(t));
    // A row posted here sorts first when the query runs again: positions in
    // the result no longer match those of the rows kept.
    ds.Last();
    // Key 5 inserted after the last row stays in fourth place in the data set, though the query
    // sorts it first when run again.
    ds.Insert();
    ds.SetText(0, QStringLiteral("5"));
    ds.Post();
    ASSERT_EQ(ds.RecordCount(), 4);
    QList<int> ids;
    // Each record's object must match its own id, and id 5 has none. Reading by position in a
    // fresh run would give another row's value.
    for (int row = 1; row <= 4; ++row) {
        ds.SetRecNo(row);
        const int id = ds.Value(0).toInt();
        ids << id;
        if (id == 5)
            EXPECT_TRUE(ds.Value(1).isNull());
        else
            EXPECT_EQ(ds.Value(1).toByteArray(), QByteArray("value ") + QByteArray::number(id)) << "row " << row;
    }
    // The ids come back as 10, 20, 30, 5 from the data set's own order.
    EXPECT_NE(ids, QList<int>({5, 10, 20, 30})); // kept where it was posted, not where the query puts it
}

TEST_P(DataSetTest, NamesWithBlanksAndQuotes)
{
    // q doubles the backend's quote character, so table and column names can hold blanks and every
    // quote kind.
    const QString t = table(QStringLiteral("it's \"odd\" `t`"));
    const QString id = q(QStringLiteral("my id")), col = q(QStringLiteral("col \"q\" `b` it's"));
    exec(QStringLiteral("create table %1 (%2 integer primary key, %3 varchar(20), %4 %5)")
             .arg(t, id, col, q(QStringLiteral("the data")), QString::fromLatin1(GetParam().blobType)));
    exec(QStringLiteral("insert into %1 values (1, 'a', null), (2, 'b', null)").arg(t));
    TDataSet ds;
    // The alias holds a blank and a colon. Only row 2 passes the where clause.
    open(ds,
         QStringLiteral("select %1, %2 as %3 from %4 where %5 > 1")
             .arg(col, q(QStringLiteral("the data")), q(QStringLiteral("d :x")), t, id));
    ASSERT_EQ(ds.RecordCount(), 1);
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    ds.Edit();
    // Text with both quote kinds and bytes including a NUL and a colon must reach the table
    // unchanged.
    ds.SetText(0, QStringLiteral("c'\"d"));
    ds.SetValue(1, QByteArray("\x00\x01:k0", 5));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select %1 from %2 where %3 = 2").arg(col, t, id)), QStringLiteral("c'\"d"));
    EXPECT_EQ(scalar(QStringLiteral("select %1 from %2 where %3 = 2").arg(q(QStringLiteral("the data")), t, id))
                  .toByteArray(),
              QByteArray("\x00\x01:k0", 5));
    // Row 1 keeps "a", so the post hit only row 2. Delete then removes row 2, leaving one row.
    EXPECT_EQ(text(QStringLiteral("select %1 from %2 where %3 = 1").arg(col, t, id)), QStringLiteral("a"));
    ds.Delete();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(), 1);

    // The cased-column part runs only on native PostgreSQL.
    if (GetParam().server != 'P' || odbc())
        return;
    // PostgreSQL: an unquoted ID is the column id, "ID" another one.
    const QString cased = table(QStringLiteral("cased"));
    // Unquoted id and quoted "ID" are two columns. The post must write field 1 to "ID", not to the
    // key.
    exec(QStringLiteral("create table %1 (id integer primary key, \"ID\" varchar(10))").arg(cased));
    exec(QStringLiteral("insert into %1 values (1, 'upper')").arg(cased));
    TDataSet both;
    open(both, QStringLiteral("select ID, \"ID\" from %1").arg(cased));
    ASSERT_TRUE(both.CanModify());
    EXPECT_FALSE(both.FieldReadOnly(1));
    both.Edit();
    both.SetText(1, QStringLiteral("changed"));
    both.Post();
    EXPECT_EQ(text(QStringLiteral("select \"ID\" from %1 where id = 1").arg(cased)), QStringLiteral("changed"));
}

// A table whose name looks quoted already or begins with a blank is written
// to as itself, never as the plain-named table beside it.
TEST_P(DataSetTest, ANameThatLooksQuotedIsNotAnotherTable)
{
    // The plain table and each odd-shaped table share a base name; tableNamed registers each for
    // dropping.
    const QString base = testenv::uniqueName(QStringLiteral("twin"));
    const QString plain = tableNamed(base);
    exec(QStringLiteral("create table %1 (id integer primary key, v varchar(10))").arg(plain));
    exec(QStringLiteral("insert into %1 values (1, 'plain')").arg(plain));
    // The shapes are a leading blank, double quotes, square brackets and back quotes around the
    // base name, each created as a table of that literal name.
    const QString shapes[] = {u' ' + base, u'"' + base + u'"', u'[' + base + u']', u'`' + base + u'`'};
    for (const QString &name : shapes) {
        SCOPED_TRACE(name.toStdString());
        const QString odd = tableNamed(name);
        exec(QStringLiteral("create table %1 (id integer primary key, v varchar(10))").arg(odd));
        exec(QStringLiteral("insert into %1 values (1, 'odd')").arg(odd));
        TDataSet ds;
        open(ds, QStringLiteral("select id, v from %1").arg(odd));
        ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
        ds.Edit();
        ds.SetText(1, QStringLiteral("typed"));
        ds.Post();
        // Each odd table gets the typed value while the plain table keeps "plain".
        EXPECT_EQ(text(QStringLiteral("select v from %1").arg(odd)), QStringLiteral("typed"));
        EXPECT_EQ(text(QStringLiteral("select v from %1").arg(plain)), QStringLiteral("plain"));
    }
}

// With no primary key, the NOT NULL code with a unique index serves as the key. The unique but
// nullable other column cannot.
TEST_P(DataSetTest, AUniqueNotNullColumnServesAsKey)
{
    const QString t = table(QStringLiteral("uniq"));
    exec(QStringLiteral("create table %1 (code varchar(10) not null, other varchar(10) unique, name varchar(20))")
             .arg(t));
    exec(QStringLiteral("create unique index %1 on %2 (code)").arg(q(testenv::uniqueName(QStringLiteral("ux"))), t));
    exec(QStringLiteral("insert into %1 values ('a', null, 'one'), ('b', null, 'two')").arg(t));
    TDataSet ds;
    // The rows are ordered by code, so Next moves to code b.
    open(ds, QStringLiteral("select name from %1 order by code").arg(t));
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    ds.Next();
    ds.Edit();
    ds.SetText(0, QStringLiteral("zwei"));
    ds.Post();
    EXPECT_EQ(text(QStringLiteral("select name from %1 where code = 'b'").arg(t)), QStringLiteral("zwei"));
    EXPECT_EQ(text(QStringLiteral("select name from %1 where code = 'a'").arg(t)), QStringLiteral("one"));
    // The same value again: MySQL counts no changed row, and that is no error.
    ds.Edit();
    ds.SetText(0, QStringLiteral("zwei"));
    EXPECT_NO_THROW(ds.Post());
    // A row deleted behind our back is reported, not silently passed over.
    exec(QStringLiteral("delete from %1 where code = 'a'").arg(t));
    ds.First();
    ds.Edit();
    ds.SetText(0, QStringLiteral("gone"));
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
    ds.Cancel();
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 2);
}

// Text keys (SQLite's TEXT, PostgreSQL's text: read as a large-object kind)
// are kept whole, so a post finds its row by them.
TEST_P(DataSetTest, TextKeysFindTheirRow)
{
    // Only SQLite and native PostgreSQL run this.
    const char server = GetParam().server;
    if (odbc() || (server != 'S' && server != 'P'))
        GTEST_SKIP() << "SQLite's TEXT and PostgreSQL's text columns";
    struct Case {
        const char *name;
        const char *create; // %1 is the table
        const char *rows;   // values of (code, n, note), the second row is edited
        const char *select; // %1 is the table, %2 the view over it
        bool editable;
        bool sqliteOnly = false;
    };
    // Record 2 is the row with code b in every case. The view case is the only one expected
    // read-only.
    const Case cases[] = {
        {"text key", "create table %1 (code text primary key, n integer, note text)",
         "('a', 1, 'one'), ('b', 2, 'two'), ('c', 3, 'three')", "select * from %1 order by n", true},
        {"aliased key", "create table %1 (code text primary key, n integer, note text)",
         "('a', 1, 'one'), ('b', 2, 'two'), ('c', 3, 'three')", "select code as c, note from %1 order by n", true},
        {"undeclared key type", "create table %1 (code primary key, n integer, note text)",
         "('a', 1, 'one'), ('b', 2, 'two'), (3, 3, 'three')", "select * from %1 order by n", true, true},
        {"blob key", "create table %1 (code blob primary key, n integer, note text)",
         "(x'61', 1, 'one'), (x'62', 2, 'two'), (x'63', 3, 'three')", "select * from %1 order by n", true, true},
        {"text and integer key", "create table %1 (code text, n integer, note text, primary key (code, n))",
         "('b', 1, 'one'), ('b', 2, 'two'), ('c', 3, 'three')", "select code, note from %1 order by code, n", true},
        {"without rowid", "create table %1 (code text primary key, n integer, note text) without rowid",
         "('a', 1, 'one'), ('b', 2, 'two'), ('c', 3, 'three')", "select * from %1 order by n", true, true},
        {"key not selected", "create table %1 (code text primary key, n integer, note text)",
         "('a', 1, 'one'), ('b', 2, 'two'), ('c', 3, 'three')", "select note from %1 order by n", true},
        {"view", "create table %1 (code text primary key, n integer, note text)",
         "('a', 1, 'one'), ('b', 2, 'two'), ('c', 3, 'three')", "select * from %2 order by n", false},
    };
    // notes joins all notes in n order, in each server's own form, so one string shows what every
    // row holds.
    const QString notes = server == 'S' ? QStringLiteral("select group_concat(note, ',') from (select note from %1 "
                                                         "order by n)")
                                        : QStringLiteral("select string_agg(note, ',' order by n) from %1");
    for (const Case &c : cases) {
        if (c.sqliteOnly && server != 'S')
            continue;
        SCOPED_TRACE(c.name);
        const QString t = table(QStringLiteral("textkey"));
        const QString view = q(testenv::uniqueName(QStringLiteral("textview")));
        exec(QString::fromLatin1(c.create).arg(t));
        exec(QStringLiteral("insert into %1 values %2").arg(t, QString::fromLatin1(c.rows)));
        // A select naming %2 reads through a view, which is created only for that case.
        const bool overView = QByteArray(c.select).contains("%2");
        if (overView)
            exec(QStringLiteral("create view %1 as select * from %2").arg(view, t));
        TDataSet ds;
        TDataGridModel model;
        model.SetDataSet(&ds);
        // replace fills whichever of the two placeholders the select contains.
        open(ds, QString::fromLatin1(c.select).replace(QStringLiteral("%1"), t).replace(QStringLiteral("%2"), view));
        const int note = ds.FieldByName(QStringLiteral("note"));
        EXPECT_EQ(ds.CanModify(), c.editable) << ds.ReadOnlyReason().toStdString();
        if (!c.editable) {
            // The read-only reason differs: SQLite reports the table not found, and PostgreSQL
            // says the view is not a table.
            EXPECT_TRUE(ds.ReadOnlyReason().contains(server == 'S' ? QStringLiteral("not found")
                                                                   : QStringLiteral("is not a table")))
                << ds.ReadOnlyReason().toStdString();
            EXPECT_FALSE(model.flags(model.index(1, note)) & Qt::ItemIsEditable);
            // PostgreSQL refuses to drop a table a view still depends on.
            if (overView) // the table goes after the test, the view before it
                exec(QStringLiteral("drop view %1").arg(view));
            continue;
        }
        // The aliased and unselected keys have no field named code, so this check is skipped for
        // them. Where code is shown as a large object, its size is the one byte of b.
        if (ds.FindField(QStringLiteral("code")) >= 0) {
            if (model.data(model.index(1, 0), TDataGridModel::IsLobRole).toBool()) {
                EXPECT_EQ(model.data(model.index(1, 0), TDataGridModel::DataSizeRole).toLongLong(), 1);
            }
            ds.SetRecNo(2);
            EXPECT_EQ(FieldValueBytes(ds.Value(0)), QByteArray("b"));
        }
        ds.SetRecNo(2);
        ds.Edit();
        ds.SetText(note, QStringLiteral("new"));
        ds.Post();
        // The middle note changed alone: one,new,three.
        EXPECT_EQ(text(notes.arg(t)), QStringLiteral("one,new,three"));
        // Posted again: the kept key still finds the row.
        ds.Edit();
        ds.SetText(note, QStringLiteral("newer"));
        ds.Post();
        EXPECT_EQ(text(QStringLiteral("select count(*) from %1 where note = 'newer'").arg(t)), QStringLiteral("1"));
        // Deleting by the same kept key removes only the middle row: one,three.
        ds.Delete();
        EXPECT_EQ(text(notes.arg(t)), QStringLiteral("one,three"));
    }
    // A computed large object is read from the row with the same text key.
    const QString t = table(QStringLiteral("textkey"));
    exec(QStringLiteral("create table %1 (code text primary key, note text)").arg(t));
    exec(QStringLiteral("insert into %1 values ('a', 'one'), ('b', 'two')").arg(t));
    TDataSet ds;
    open(ds,
         QStringLiteral("select code, cast(note as %2) as z from %1 order by code")
             .arg(t, QString::fromLatin1(GetParam().blobType)));
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    ds.SetRecNo(2);
    EXPECT_EQ(FieldValueBytes(ds.Value(1)), QByteArray("two"));
}

// The unique index covers every code except 'dup', so it cannot pick out one of the two dup rows.
TEST_P(DataSetTest, AnIndexUniqueOnlyInPartNeverLetsAPostChangeTwoRows)
{
    const bool sqlite = GetParam().server == 'S';
    if (GetParam().server == 'M')
        GTEST_SKIP() << "MariaDB has no partial indexes";
    const QString t = table(QStringLiteral("part"));
    exec(QStringLiteral("create table %1 (code varchar(10) not null, name varchar(20))").arg(t));
    exec(QStringLiteral("create unique index %1 on %2 (code) where code <> 'dup'")
             .arg(q(testenv::uniqueName(QStringLiteral("ux"))), t));
    exec(QStringLiteral("insert into %1 values ('dup', 'a'), ('dup', 'b'), ('x', 'c')").arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select * from %1 order by name").arg(t));
    // Record 1, ordered by name, is the dup row named a.
    ds.Edit();
    ds.SetText(1, QStringLiteral("changed"));
    if (sqlite) {
        ds.Post(); // found by its rowid
    } else {
        // On the servers the post fails instead of changing both dup rows, stays in edit, and
        // leaves no transaction of its own open.
        EXPECT_THROW(ds.Post(), EDatabaseError);
        EXPECT_EQ(ds.State(), TDataSetState::dsEdit);
        EXPECT_FALSE(conn->OwnTransactionOpen());
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where name = 'changed'").arg(t)).toInt(), sqlite ? 1 : 0);
    // The first name other than a is b on both paths, so the second dup row is unchanged.
    EXPECT_EQ(text(QStringLiteral("select name from %1 where name <> 'a' order by name").arg(t)), QStringLiteral("b"));
}

// Typed text is converted to the field's type before Post. Invalid text raises EConvertError, and
// a 30,10 decimal keeps all its digits except on SQLite.
TEST_P(DataSetTest, TypedTextBecomesTheFieldsTypeAndDecimalsKeepEveryDigit)
{
    const QString t = table(QStringLiteral("typed"));
    const bool sqlite = GetParam().server == 'S';
    exec(QStringLiteral("create table %1 (id integer primary key, amount decimal(30,10), n integer, d date)").arg(t));
    exec(QStringLiteral("insert into %1 values (1, 1.5, 2, null)").arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select * from %1").arg(t));
    ds.Edit();
    // "two" is no integer and 31.02.2024 no valid date, so both raise EConvertError.
    EXPECT_THROW(ds.SetText(2, QStringLiteral("two")), EConvertError);
    EXPECT_THROW(ds.SetText(3, QStringLiteral("31.02.2024")), EConvertError);
    if (!sqlite) // SQLite itself keeps such a decimal as a double
        ds.SetText(1, QStringLiteral("12345678901234567890.1234567891"));
    // Blanks around 42 are trimmed. 2024-02-29 is a valid leap day.
    ds.SetText(2, QStringLiteral(" 42 "));
    ds.SetText(3, QStringLiteral("2024-02-29"));
    ds.Post();
    if (!sqlite) {
        // concat reads the decimal as text on the servers, so the full digit string can be
        // compared.
        EXPECT_EQ(text(QStringLiteral("select concat('', amount) from %1").arg(t)),
                  QStringLiteral("12345678901234567890.1234567891"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select n from %1").arg(t)).toInt(), 42);
    EXPECT_EQ(scalar(QStringLiteral("select d from %1").arg(t)).toDate(), QDate(2024, 2, 29));
    ds.Edit();
    // The NULL in the table confirms that empty text clears the integer.
    ds.SetText(2, QString()); // empty text is NULL for a number
    ds.Post();
    EXPECT_TRUE(scalar(QStringLiteral("select n from %1").arg(t)).isNull());
}

// A key that a 64-bit integer does not hold as it is (MySQL's unsigned
// BIGINT past 2^63, a fraction or text SQLite keeps in an integer column)
// finds its own row, never one whose key it was read as. MySQL's BIT comes
// as raw bytes (b'00110000' reads as "0"): such a key leaves the result read-only.
TEST_P(DataSetTest, AKeyOutsideTheRangeOfAnIntegerFindsItsOwnRow)
{
    // Each entry is a column type and the keys to insert, written as type:key,key,...
    QStringList keys;
    if (GetParam().server == 'M') {
        // 0, 2^63 and the unsigned maximum with the value below it must each find only their own
        // row.
        keys << QStringLiteral("bigint unsigned:18446744073709551615,0,9223372036854775808,18446744073709551614");
        const QString t = table(QStringLiteral("bitkey"));
        // A bit(8) key makes the result read-only, with this exact reason.
        exec(QStringLiteral("create table %1 (id bit(8) primary key, note varchar(10))").arg(t));
        exec(QStringLiteral("insert into %1 values (b'00000000', 'a'), (b'00110000', 'b')").arg(t));
        TDataSet ds;
        open(ds, QStringLiteral("select id, note from %1").arg(t));
        EXPECT_FALSE(ds.CanModify());
        EXPECT_EQ(ds.ReadOnlyReason(), QStringLiteral("The key column id cannot be compared exactly"));
    } else if (GetParam().server == 'S') {
        // SQLite stores these values in a bigint key column as integer, real or text.
        keys << QStringLiteral("bigint:1,1.5,'abc',0,'1.0e'");
    } else {
        GTEST_SKIP() << "PostgreSQL has no unsigned or loosely typed integers";
    }
    for (const QString &typeAndIds : std::as_const(keys)) {
        SCOPED_TRACE(typeAndIds.toStdString());
        // The type is the text before the first colon; the keys follow, split at commas.
        const QString type = typeAndIds.section(u':', 0, 0);
        const QStringList ids = typeAndIds.section(u':', 1).split(u',');
        const QString t = table(QStringLiteral("bigkey"));
        exec(QStringLiteral("create table %1 (id %2 primary key, note varchar(10))").arg(t, type));
        for (int i = 0; i < ids.size(); ++i)
            exec(QStringLiteral("insert into %1 values (%2, 'n%3')").arg(t, ids[i]).arg(i));
        TDataSet ds;
        open(ds, QStringLiteral("select id, note from %1").arg(t));
        ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
        // Open reads only one page, so FetchAll makes RecordCount the full number of rows before
        // the loop.
        ds.FetchAll();
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            ds.SetRecNo(r);
            const QString note = ds.Value(1).toString();
            ds.Edit();
            ds.SetText(1, note + u'!');
            // Each note gets an added "!" and is posted; a wrong match would show as another row's
            // note.
            ASSERT_NO_THROW(ds.Post()) << note.toStdString();
        }
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_EQ(text(QStringLiteral("select note from %1 where id = %2").arg(t, ids[i])),
                      QStringLiteral("n%1!").arg(i))
                << ids[i].toStdString();
    }
}

// A typed date or time reaches the database as typed: microseconds and a
// zone are not cut to what a Qt value holds (milliseconds; none over ODBC for
// a time). A whole number past 2^63 is taken where MySQL has one to hold it.
TEST_P(DataSetTest, TypedTimesKeepEveryDigitAndUnsignedBigintsFit)
{
    // The column types are chosen to store microseconds where the server supports them; unsigned
    // bigint exists only on MariaDB.
    const char server = GetParam().server;
    const QString t = table(QStringLiteral("times"));
    exec(QStringLiteral("create table %1 (id integer primary key, ts %2, t %3, d date, n %4)")
             .arg(t,
                  server == 'P'       ? QStringLiteral("timestamp(6)")
                      : server == 'M' ? QStringLiteral("datetime(6)")
                                      : QStringLiteral("timestamp"),
                  server == 'S' ? QStringLiteral("time") : QStringLiteral("time(6)"),
                  server == 'M' ? QStringLiteral("bigint unsigned") : QStringLiteral("bigint")));
    exec(QStringLiteral("insert into %1 values (1, null, null, null, null)").arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select * from %1").arg(t));
    ds.Edit();
    ds.SetText(1, QStringLiteral("2024-01-02 03:04:05.654321"));
    // The blanks around the time are trimmed.
    ds.SetText(2, QStringLiteral(" 03:04:05.654321 "));
    ds.SetText(3, QStringLiteral("2024-02-29"));
    // Only native MariaDB takes the unsigned maximum; elsewhere it raises EConvertError.
    const bool unsignedBig = server == 'M' && !odbc();
    if (unsignedBig) {
        ds.SetText(4, QStringLiteral("18446744073709551615"));
    } else {
        EXPECT_THROW(ds.SetText(4, QStringLiteral("18446744073709551615")), EConvertError);
    }
    // 30 February and hour 25 are refused. The earlier valid values stay in the buffer, as the
    // reads after the post show.
    EXPECT_THROW(ds.SetText(1, QStringLiteral("2024-02-30 01:02:03")), EConvertError);
    EXPECT_THROW(ds.SetText(2, QStringLiteral("25:00")), EConvertError);
    ds.Post();
    // Each server turns the column into its text form; SQLite returns the stored text unchanged.
    const QString asText = server == 'P' ? QStringLiteral("%1::text")
        : server == 'M'                  ? QStringLiteral("cast(%1 as char)")
                                         : QStringLiteral("%1");
    auto read = [&](const char *column) {
        return text(QStringLiteral("select %1 from %2").arg(asText.arg(QString::fromLatin1(column)), t));
    };
    EXPECT_EQ(read("ts"), QStringLiteral("2024-01-02 03:04:05.654321"));
    EXPECT_EQ(read("t"), QStringLiteral("03:04:05.654321"));
    EXPECT_EQ(read("d"), QStringLiteral("2024-02-29"));
    if (unsignedBig) {
        EXPECT_EQ(read("n"), QStringLiteral("18446744073709551615"));
    }
}

// A PostgreSQL date key before Christ or at infinity finds its own row, not
// the one of the same digits in our era.
TEST_P(DataSetTest, ADateKeyBeforeChristFindsItsOwnRow)
{
    // Native PostgreSQL only.
    if (GetParam().server != 'P')
        GTEST_SKIP() << "dates before Christ are PostgreSQL's";
    if (odbc())
        GTEST_SKIP() << "the ODBC driver gives such a date without its era";
    const QString t = table(QStringLiteral("bcdate"));
    exec(QStringLiteral("create table %1 (id date primary key, note varchar(10))").arg(t));
    // A BC date and an AD date with the same digits, plus infinity. The ordered select puts them
    // at records 1 to 3.
    exec(QStringLiteral("insert into %1 values ('0044-03-15 BC', 'bc'), ('0044-03-15', 'ad'), ('infinity', 'inf')")
             .arg(t));
    TDataSet ds;
    open(ds, QStringLiteral("select id, note from %1 order by id").arg(t));
    ASSERT_TRUE(ds.CanModify()) << ds.ReadOnlyReason().toStdString();
    // Each post must find its own date, not the one with the same digits in the other era.
    for (int r = 1; r <= 3; ++r) {
        ds.SetRecNo(r);
        const QString note = ds.Value(1).toString();
        ds.Edit();
        ds.SetText(1, note + u'!');
        ASSERT_NO_THROW(ds.Post()) << note.toStdString();
    }
    EXPECT_EQ(text(QStringLiteral("select note from %1 where id = '0044-03-15 BC'").arg(t)), QStringLiteral("bc!"));
    EXPECT_EQ(text(QStringLiteral("select note from %1 where id = '0044-03-15'").arg(t)), QStringLiteral("ad!"));
    EXPECT_EQ(text(QStringLiteral("select note from %1 where id = 'infinity'").arg(t)), QStringLiteral("inf!"));
}

// A new row whose key the database fills without an AUTO_INCREMENT (a
// default here) is not taken for the row an earlier insert generated.
TEST_P(DataSetTest, AKeyNotGeneratedByTheInsertIsNotGuessed)
{
    // MariaDB only.
    if (GetParam().server != 'M')
        GTEST_SKIP() << "LAST_INSERT_ID is MySQL's";
    const QString counted = table(QStringLiteral("counted"));
    exec(QStringLiteral("create table %1 (id integer auto_increment primary key, note varchar(10))").arg(counted));
    const QString t = table(QStringLiteral("defkey"));
    exec(QStringLiteral("create table %1 (id integer primary key default 7, note varchar(10))").arg(t));
    exec(QStringLiteral("insert into %1 values (1, 'one')").arg(t));
    TDataSet ds;
    // The insert into the auto_increment table generates a key, so the connection now has a last
    // generated id.
    open(ds, QStringLiteral("select note from %1").arg(counted));
    ds.Insert();
    ds.SetText(0, QStringLiteral("first"));
    ds.Post(); // generates id 1
    // The same data set is reopened on the table whose key comes from a default, not a generator.
    open(ds, QStringLiteral("select note from %1").arg(t));
    ds.Insert();
    ds.SetText(0, QStringLiteral("new"));
    ds.Post();
    EXPECT_EQ(ds.Value(0).toString(), QStringLiteral("new"));
    ds.Edit();
    ds.SetText(0, QStringLiteral("changed"));
    try {
        ds.Post();
    } catch (const EDatabaseError &) {
        // Refusing the second post is accepted; row 1 must still say "one" either way.
        ds.Cancel(); // refused as not known: acceptable, a wrong row is not
    }
    EXPECT_EQ(text(QStringLiteral("select note from %1 where id = 1").arg(t)), QStringLiteral("one"));
}

// Each test runs once per backend in kBackends and is named by the backend's label.
INSTANTIATE_TEST_SUITE_P(Live, DataSetTest, ::testing::ValuesIn(kBackends), backendName);

}
