// A SQLite export built from a table reads each value in pieces through the
// incremental BLOB I/O. Every kind of value a SQLite column can hold must
// come out byte for byte as the ordinary select gives it, and tables the
// pieces cannot reach must take the ordinary select.
#include "lob/LobTestBackends.h"
#include "lob/ULobExportSession.h"
#include "lob/ULobExporter.h"
#include "lob/ULogConvertOutputer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>

using namespace lobtest;

namespace {

// Records, on each progress report, whether the running exporter reads the value in pieces, and
// collects each error log entry.
class TPieceWatcher : public TLogConvertOutputer {
public:
    // Points to the exporter that is local to Run, so it is valid only while Run executes;
    // ConvertProgress must not be called outside it.
    TLobExporter *exporter = nullptr;
    QList<bool> pieces;
    QStringList errors;
    // Adds one entry per progress report. The tests expect one per exported row, for example six
    // for ids 1 to 6.
    void ConvertProgress(TConvertStatus &) override { pieces << exporter->ReadsInPieces(); }
    void ConvertError(TConvertStatus &s) override { errors << s.ErrorLog; }

    // Exports the task over conn, watching every row.
    bool Run(TUniConnection *conn, TLobExportSession &task)
    {
        TLobExporter run(conn);
        run.SetExportSession(&task);
        exporter = &run;
        // The status is attached and Prepare is called before Execute, so every report from this
        // run reaches the callbacks above.
        SetConvertStatus(&run.Status());
        Prepare();
        return run.Execute();
    }
};

// file name -> content of every file under the folder.
QMap<QString, QByteArray> Files(const QString &folder)
{
    // Files are keyed by bare file name: QMap::insert replaces an earlier entry, so equal names in
    // different subfolders keep only the last one read.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        f.open(QIODevice::ReadOnly);
        files.insert(it.fileName(), f.readAll());
    }
    return files;
}

}

TEST(SqliteExportPieces, EveryKindOfValueComesOutAsTheOrdinarySelectGivesIt)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("pieces"));
    auto conn = Connect(kBackends[0], dir);
    const QByteArray big = RandomBytes(2 * 1024 * 1024 + 1234, 7); // three pieces, the last one short
    // The pieces flag tells whether a table task on that table must read in pieces. Without a
    // rowid, or with a column that takes the rowid's name, it must take the ordinary select.
    const struct {
        const char *label;
        const char *create; // %1: the table
        bool pieces;
    } tables[] = {
        {"rowid table", "create table %1 (id integer, name text, data blob)", true},
        {"integer key", "create table %1 (id integer primary key, name text, data blob)", true},
        {"without rowid", "create table %1 (id integer primary key, name text, data blob) without rowid", false},
        {"a column takes the rowid's name", "create table %1 (id integer, name text, data blob, rowid integer)", false},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.label);
        // Each table gets a unique name, so rows from earlier tables never show up in later
        // exports.
        const QString table = testenv::uniqueName(QStringLiteral("pcs"));
        conn->ExecSQL(QString::fromLatin1(t.create).arg(table));
        TUniQuery ins(conn.get());
        ins.SetSQL(QStringLiteral("insert into %1 (id, name, data) values (:i, :n, :d)").arg(table));
        ins.ParamByName(QStringLiteral("i")).SetAsInteger(1);
        ins.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("big"));
        ins.ParamByName(QStringLiteral("d")).SetAsBytes(big);
        ins.Execute();
        // Rows 2 to 6 each hold a different kind of value. Row 7 is filtered out by the Where and
        // must leave no file.
        conn->ExecSQL(QStringLiteral("insert into %1 (id, name, data) values (2, 'null', NULL), (3, 'number', 42), "
                                     "(4, 'real', 2.5), (5, 'text', 'gr\u00fc\u00dfe'), (6, 'empty', X''), "
                                     "(7, 'left out', X'01')")
                          .arg(table));
        // NULL and an empty blob both give an empty file, 42 and 2.5 give their text, and the text
        // gives its UTF-8 bytes.
        const QMap<QString, QByteArray> expected = {{"big.bin", big},
                                                    {"null.bin", ""},
                                                    {"number.bin", "42"},
                                                    {"real.bin", "2.5"},
                                                    {"text.bin",
                                                     "gr\xc3\xbc\xc3\x9f"
                                                     "e"},
                                                    {"empty.bin", ""}};

        // The same rows through a query task, which always takes the ordinary select.
        for (const bool fromTable : {true, false}) {
            SCOPED_TRACE(fromTable ? "table task" : "query task");
            TLobExportSession task;
            task.Table = table;
            task.Where = QStringLiteral("id <> 7");
            task.LobField = QStringLiteral("data");
            task.NameField = QStringLiteral("name");
            task.ExtType = 1;
            task.Ext = QStringLiteral("bin");
            // Each task kind gets its own folder, so the files from the two runs never mix.
            task.UnloadFolder = dir + u'/' + table + (fromTable ? QStringLiteral("-t") : QStringLiteral("-q"));
            QDir().mkpath(task.UnloadFolder);
            if (!fromTable)
                task.Query = QStringLiteral("select data, name from %1 where id <> 7").arg(table);
            TPieceWatcher out;
            ASSERT_TRUE(out.Run(conn.get(), task));
            EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(u'\n').toStdString();
            // Six rows are exported. All six report pieces only for a table task on a table the
            // pieces can reach; otherwise all six report false.
            EXPECT_EQ(out.pieces, QList<bool>(6, fromTable && t.pieces));
            // Comparing the whole map also checks that no extra file appeared, such as one for row
            // 7.
            EXPECT_EQ(Files(task.UnloadFolder), expected);
        }
    }
}

TEST(SqliteExportPieces, AFileThatCannotBeWrittenFailsItsRowAlone)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("pieces"));
    auto conn = Connect(kBackends[0], dir);
    conn->ExecSQL(QStringLiteral("create table t (name text, data blob)"));
    // The name "sub/b" is saved as sub_b.bin, with the slash replaced by an underscore.
    conn->ExecSQL(QStringLiteral("insert into t values ('a', X'0102'), ('sub/b', X'03'), ('c', X'04')"));
    TLobExportSession task;
    task.Table = QStringLiteral("t");
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("name");
    task.ExtType = 1;
    task.Ext = QStringLiteral("bin");
    task.UnloadFolder = dir + QStringLiteral("/out");
    // A folder standing at the file's path makes writing row 2's file fail.
    QDir().mkpath(task.UnloadFolder + QStringLiteral("/sub_b.bin")); // a folder where the file should go
    TPieceWatcher out;
    // The export as a whole still succeeds, and only row 2 is logged as an error.
    ASSERT_TRUE(out.Run(conn.get(), task));
    ASSERT_EQ(out.errors.size(), 1);
    // The entry begins with the row's serial number, 2 for the second row, followed by CR LF.
    EXPECT_TRUE(out.errors[0].startsWith(QStringLiteral("Serial: 2\r\nCannot "))) << out.errors[0].toStdString();
    EXPECT_TRUE(out.errors[0].contains(QStringLiteral("sub_b.bin"))) << out.errors[0].toStdString();
    EXPECT_TRUE(out.errors[0].endsWith(QStringLiteral(". On Save LOB to file."))) << out.errors[0].toStdString();
    // The failed row was still read in pieces, like the other two.
    EXPECT_EQ(out.pieces, QList<bool>(3, true));
    const QMap<QString, QByteArray> files = Files(task.UnloadFolder);
    // The rows before and after the failed one are written in full.
    EXPECT_EQ(files.value(QStringLiteral("a.bin")), QByteArray("\x01\x02"));
    EXPECT_EQ(files.value(QStringLiteral("c.bin")), QByteArray("\x04"));
}
