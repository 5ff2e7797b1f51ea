// Each database kind answers what callers ask of it, chosen once per
// connection (through ODBC by the database behind the data source); a kind
// that cannot answer says so, naming itself and the question, instead of
// letting a caller fall back to doing nothing.
#include "platform/Exceptions.h"
#include "platform/dac/UniConnection.h"
#include "platform/dac/UniQuery.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// One row of expectations per backend label. kindName is the exact text Name() must return.
// limited means ValueLimit reports a positive byte count. files means Files() names a file or a
// folder. The label picks the backend through testenv::backend.
struct KindCase {
    const char *label;
    const char *kindName;
    TSqlDialect dialect;
    TNameCase names;
    bool cutsUnlessStrict;
    bool limited; // a value limit is known
    bool files;   // the database is a file here
};

class UniKindLive : public ::testing::TestWithParam<KindCase> {};

TEST_P(UniKindLive, ConnectionAnswersForItsKind)
{
    const KindCase &c = GetParam();
    const QString dir = testenv::makeTempDir("unikind");
    // Every case gets its own temp directory and the path "t.db" inside it. Only the rows marked
    // files expect Files() to report a location for the connection.
    const auto connection = testenv::connect(testenv::backend(c.label), dir + "/t.db");
    const TUniKind &kind = connection->Kind();
    EXPECT_EQ(kind.Name(), QLatin1String(c.kindName));
    EXPECT_EQ(connection->ScriptDialect(), c.dialect);
    EXPECT_EQ(kind.NameCase(), c.names);
    EXPECT_EQ(kind.CutsLongValuesUnlessStrict(), c.cutsUnlessStrict);
    // A positive byte count means the limit is known. The server-less kinds in a later test report
    // a negative count, so zero or less reads as no limit here.
    EXPECT_EQ(kind.ValueLimit(*connection).Bytes > 0, c.limited);
    const TDatabaseLocation files = kind.Files(*connection);
    // Either a file or a folder counts, so a kind may report its location through either member.
    EXPECT_EQ(!files.File.isEmpty() || !files.Folder.isEmpty(), c.files);

    EXPECT_FALSE(connection->EngineInTransaction());
    // The opening statement follows the backend. The MariaDB label and any MySQL-dialect case send
    // "start transaction"; the rest send "begin". The rollback further down closes it again before
    // the final check.
    connection->ExecSQL(QLatin1String(c.label) == QLatin1String("MariaDB") || c.dialect == TSqlDialect::MySQL
                            ? "start transaction"
                            : "begin");
    // PostgreSQL through ODBC only tells a transaction that wrote.
    if (QLatin1String(c.label) != QLatin1String("OdbcPostgres")) {
        EXPECT_TRUE(connection->EngineInTransaction());
    }
    connection->ExecSQL("rollback");
    EXPECT_FALSE(connection->EngineInTransaction());
}

// The label becomes the test name suffix, so a failure names its backend. Each ODBC row expects
// the same dialect and name rule as its native counterpart, but a kind name that adds the database
// behind the source.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UniKindLive,
    ::testing::Values(
        KindCase{"SQLite", "SQLite", TSqlDialect::SQLite, TNameCase::Ignored, false, false, true},
        KindCase{"PostgreSQL", "PostgreSQL", TSqlDialect::PostgreSQL, TNameCase::QuotedKept, false, true, false},
        KindCase{"MariaDB", "MySQL", TSqlDialect::MySQL, TNameCase::Ignored, true, true, false},
        KindCase{"OdbcPostgres", "ODBC (PostgreSQL)", TSqlDialect::PostgreSQL, TNameCase::QuotedKept, false, true,
                 false},
        KindCase{"OdbcMariaDB", "ODBC (MySQL/MariaDB)", TSqlDialect::MySQL, TNameCase::Ignored, true, true, false},
        KindCase{"OdbcSqlite", "ODBC (SQLite)", TSqlDialect::SQLite, TNameCase::Ignored, false, false, true}),
    [](const auto &info) { return std::string(info.param.label); });

// The refusal of a NUL character in text through psqlodbc names the database
// it reached without asking the driver again.
TEST(UniKind, OdbcPostgresNamesItsDatabaseInARefusal)
{
    const auto connection = testenv::connect(testenv::backend("OdbcPostgres"), QString());
    TUniQuery query(connection.get());
    query.SetSQL("select cast(:t as text)");
    // The explicit length of 3 keeps the embedded NUL. Without it the UTF-16 text would end at the
    // first NUL and hold only "a".
    query.ParamByName("t").SetAsString(QString::fromUtf16(u"a\u0000b", 3));
    try {
        query.Open();
        ADD_FAILURE() << "a NUL character was sent";
    } catch (const EDatabaseError &e) {
        // "(PostgreSQL)" is the database part of the kind name "ODBC (PostgreSQL)" listed in the
        // parameter table above.
        EXPECT_TRUE(e.message().contains("(PostgreSQL) cannot store a NUL character")) << e.message().toStdString();
    }
}

// Kinds not reached here answer too, each deliberately: no transaction
// state, no files of ours, no value limit.
TEST(UniKind, KindsWithoutAServerHereAnswerExplicitly)
{
    // Each provider is used for a connection that is never opened. The kind therefore answers from
    // the provider name alone.
    struct Case {
        const char *provider;
        TSqlDialect dialect;
        TNameCase names;
    } cases[] = {
        {"Oracle", TSqlDialect::Oracle, TNameCase::QuotedKept},     {"DB2", TSqlDialect::DB2, TNameCase::QuotedKept},
        {"SQL Server", TSqlDialect::SQLServer, TNameCase::Ignored}, {"Access", TSqlDialect::Access, TNameCase::Ignored},
        {"ODBC", TSqlDialect::Generic, TNameCase::Ignored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider);
        TUniConnection connection(QString::fromLatin1(c.provider));
        const TUniKind &kind = connection.Kind();
        EXPECT_EQ(kind.ScriptDialect(), c.dialect);
        EXPECT_EQ(kind.NameCase(), c.names);
        EXPECT_FALSE(kind.CutsLongValuesUnlessStrict());
        // A negative byte count is how these kinds report that no value limit is known.
        EXPECT_LT(kind.ValueLimit(connection).Bytes, 0);
        EXPECT_TRUE(kind.Files(connection).File.isEmpty());
        EXPECT_FALSE(kind.InTransaction(connection));
    }
}

TEST(UniKind, OdbcKindFollowsTheDatabaseBehindTheSource)
{
    struct Case {
        const char *dbms;
        TSqlDialect dialect;
    } cases[] = {
        {"PostgreSQL", TSqlDialect::PostgreSQL},
        {"MySQL", TSqlDialect::MySQL},
        {"MariaDB", TSqlDialect::MySQL},
        {"SQLite", TSqlDialect::SQLite},
        {"Microsoft SQL Server", TSqlDialect::Generic},
        {"", TSqlDialect::Generic},
    };
    // MariaDB shares MySQL's dialect. Names that are not recognised, including the empty string,
    // fall back to the generic dialect.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dbms);
        EXPECT_EQ(TUniKind::OfOdbcDatabase(QString::fromLatin1(c.dbms)).ScriptDialect(), c.dialect);
    }
}

// Steps whose hooks all do nothing, handed to BeginReadOnly so that the steps add no work of their
// own. RefuseOpenTransaction raises a plain Exception carrying "refused".
struct NoSteps : TReadOnlySteps {
    void Run(const QString &, const QString &) override {}
    QString Value(const QString &) override { return QString(); }
    void OnSqliteHandle() override {}
    void AtEnd(std::function<void()>) override {}
    [[noreturn]] void RefuseOpenTransaction() override { throw Exception(QStringLiteral("refused")); }
};

// A kind that cannot answer raises, naming itself and what was asked.
TEST(UniKind, AKindWithoutAnAnswerSaysSo)
{
    TUniConnection connection(QStringLiteral("NoSuchKind"));
    const TUniKind &kind = connection.Kind();
    // The message must hold both the question word and the kind's own name. A call that returns
    // normally records a failure, and the checks go on with the next question.
    auto expectRefusal = [&](const std::function<void()> &ask, const char *question) {
        try {
            ask();
            ADD_FAILURE() << "no refusal for " << question;
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(kind.Name())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(question))) << e.message().toStdString();
        }
    };
    expectRefusal([&] { kind.InTransaction(connection); }, "transaction");
    expectRefusal([&] { kind.Files(connection); }, "files");
    expectRefusal(
        [&] {
            NoSteps steps;
            kind.BeginReadOnly(connection, steps);
        },
        "without writing");
    expectRefusal([&] { kind.NameCase(); }, "names");
    expectRefusal([&] { kind.ValueLimit(connection); }, "value");
    expectRefusal([&] { kind.CutsLongValuesUnlessStrict(); }, "too long");
    expectRefusal([&] { kind.BatchesInTransaction(connection, QString(), QStringLiteral("t")); }, "batches");
    expectRefusal([&] { kind.FailedStatementSpoilsTransaction(); }, "spoils");
    expectRefusal([&] { kind.CommitMayBeLostInFlight(); }, "broken commit");
    expectRefusal([&] { kind.FailedWriteTakesRecordBack(); }, "record back");
    expectRefusal([&] { kind.TextColumnTakesRawBytes(); }, "raw bytes");
    expectRefusal([&] { kind.ValuesInPlace(); }, "in place");
    expectRefusal([&] { kind.DriverCutsTextAtNul(); }, "NUL");
    // Asking the connection for its script dialect does not raise for the unknown kind; it falls
    // back to Generic.
    EXPECT_EQ(connection.ScriptDialect(), TSqlDialect::Generic);
}

}
