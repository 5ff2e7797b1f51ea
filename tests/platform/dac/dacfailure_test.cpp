// Which database and file errors end a whole run: the codes each database
// gives for a lost connection, a full disk or a transaction it rolled back
// by itself, and nothing else (a broken row must fail alone).
#include "platform/Exceptions.h"
#include "platform/dac/DacFailure.h"
#include "platform/dac/UniQuery.h"
#include "support/TcpRelay.h"
#include "support/TestBackends.h"
#include "support/TestEnv.h"

#include <QSqlError>
#include <cerrno>
#include <gtest/gtest.h>
#include <sqlite3.h>

using dac::TFailureReach;

TEST(DacFailure, CodesThatEndTheRun)
{
    struct Case {
        TProviderKind kind;
        const char *code;
        TFailureReach reach;
    } cases[] = {
        {TProviderKind::PostgreSQL, "08006", TFailureReach::Run}, // connection failure
        {TProviderKind::PostgreSQL, "08003", TFailureReach::Run},
        {TProviderKind::PostgreSQL, "57P01", TFailureReach::Run},  // admin shutdown / pg_terminate_backend
        {TProviderKind::PostgreSQL, "53100", TFailureReach::Run},  // disk full
        {TProviderKind::PostgreSQL, "25P02", TFailureReach::Run},  // transaction already aborted
        {TProviderKind::PostgreSQL, "23505", TFailureReach::Item}, // unique violation
        {TProviderKind::PostgreSQL, "22001", TFailureReach::Item}, // value too long
        {TProviderKind::PostgreSQL, "", TFailureReach::Item},
        {TProviderKind::MySQL, "2006", TFailureReach::Run},
        {TProviderKind::MySQL, "2013", TFailureReach::Run},
        {TProviderKind::MySQL, "1927", TFailureReach::Run},
        {TProviderKind::MySQL, "1213", TFailureReach::Run},   // deadlock: InnoDB rolled back
        {TProviderKind::MySQL, "1062", TFailureReach::Item},  // duplicate key
        {TProviderKind::MySQL, "1406", TFailureReach::Item},  // data too long
        {TProviderKind::MySQL, "08S01", TFailureReach::Item}, // not a MySQL error number
        {TProviderKind::SQLite, "13", TFailureReach::Run},    // SQLITE_FULL
        {TProviderKind::SQLite, "10", TFailureReach::Run},    // SQLITE_IOERR
        {TProviderKind::SQLite, "778", TFailureReach::Run},   // SQLITE_IOERR_WRITE (extended)
        {TProviderKind::SQLite, "11", TFailureReach::Run},    // SQLITE_CORRUPT
        {TProviderKind::SQLite, "19", TFailureReach::Item},   // SQLITE_CONSTRAINT
        {TProviderKind::SQLite, "1", TFailureReach::Item},
        {TProviderKind::ODBC, "08S01", TFailureReach::Run},       // communication link failure
        {TProviderKind::ODBC, "HY000;08S01", TFailureReach::Run}, // one of several diagnostics
        {TProviderKind::ODBC, "23000", TFailureReach::Item},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dac::ClassifyFailure(c.kind, QString::fromLatin1(c.code)), c.reach) << int(c.kind) << " " << c.code;
}

TEST(DacFailure, FileErrorsThatEndTheRun)
{
    EXPECT_EQ(dac::ClassifyFileFailure(ENOSPC), TFailureReach::Run);
    EXPECT_EQ(dac::ClassifyFileFailure(EDQUOT), TFailureReach::Run);
    EXPECT_EQ(dac::ClassifyFileFailure(EIO), TFailureReach::Run);
    EXPECT_EQ(dac::ClassifyFileFailure(EACCES), TFailureReach::Item);
    EXPECT_EQ(dac::ClassifyFileFailure(ENAMETOOLONG), TFailureReach::Item);
    EXPECT_EQ(dac::ClassifyFileFailure(0), TFailureReach::Item);
    try {
        dac::RaiseFileError("disk full", ENOSPC);
    } catch (const EInOutError &e) {
        EXPECT_TRUE(IsRunFatal(e));
        EXPECT_EQ(e.message(), "disk full");
    }
    try {
        dac::RaiseFileError("denied", EACCES);
    } catch (const EInOutError &e) {
        EXPECT_FALSE(IsRunFatal(e));
    }
}

// SQLite may end the transaction itself on an error; the connection then
// knows its transaction is gone although the error code alone says nothing.
TEST(DacFailure, TransactionThatSqliteEndedItself)
{
    TUniConnection conn("SQLite");
    conn.SetDatabase(testenv::makeTempDir("dacfail") + "/d.db");
    conn.SpecificOptions().SetValue("ForceCreateDatabase", "True");
    conn.Connect();
    conn.ExecSQL("create table t (a int)");
    conn.StartTransaction();
    conn.ExecSQL("insert into t values (1)");
    EXPECT_EQ(dac::ClassifyFailure(TProviderKind::SQLite, "1", &conn), TFailureReach::Item);
    sqlite3_exec(conn.SqliteHandle(), "rollback", nullptr, nullptr, nullptr); // as SQLite does on a full disk
    EXPECT_EQ(dac::ClassifyFailure(TProviderKind::SQLite, "1", &conn), TFailureReach::Run);
    try {
        conn.Commit();
        FAIL() << "commit without a transaction";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(IsRunFatal(e)) << e.message().toStdString();
    }
}

// A server whose connection just ends (a dropped network, a lost SSH tunnel)
// sends no error of its own; the failure still says what happened and ends
// the run.
TEST(DacFailure, AConnectionThatEndsWithoutAWordSaysSo)
{
    for (const char *label : {"PostgreSQL", "MariaDB"}) {
        SCOPED_TRACE(label);
        const testenv::Backend &b = testenv::backend(label);
        const int port =
            QLatin1String(label) == QLatin1String("PostgreSQL") ? testenv::postgres().port : testenv::mariadb().port;
        testenv::TcpRelay relay(port);
        std::unique_ptr<TUniConnection> conn = testenv::unconnected(b, QString());
        conn->SetServer("127.0.0.1");
        conn->SetPort(relay.port());
        conn->Connect();
        conn->ExecSQL("select 1");
        relay.cutNow();
        // The statement that meets the end, and the next ones.
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                if (attempt < 2) {
                    conn->ExecSQL("select 1");
                } else {
                    TUniQuery query(conn.get());
                    query.SetSQL("select 1");
                    query.Execute();
                }
                ADD_FAILURE() << "no error";
            } catch (const EDatabaseError &e) {
                EXPECT_TRUE(IsRunFatal(e)) << attempt << ": " << e.message().toStdString();
                EXPECT_NE(e.message(), "Unknown database error") << attempt;
            }
        }
    }
}

// PostgreSQL ends a session it was told to end with a message; every later
// statement on that connection still names that reason.
TEST(DacFailure, AnEndedPostgresSessionKeepsItsReason)
{
    const testenv::Backend &b = testenv::backend("PostgreSQL");
    std::unique_ptr<TUniConnection> conn = testenv::connect(b, QString());
    std::unique_ptr<TUniConnection> admin = testenv::connect(b, QString());
    TUniQuery pid(conn.get());
    pid.SetSQL("select pg_backend_pid()");
    pid.Open();
    const QString backend = pid.Fields()[0].AsString();
    pid.Close();
    admin->ExecSQL("select pg_terminate_backend(" + backend + ")");
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            TUniQuery query(conn.get());
            query.SetSQL("select 1");
            query.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(IsRunFatal(e)) << attempt << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("terminating connection due to administrator command"))
                << attempt << ": " << e.message().toStdString();
        }
    }
}
