// The functions an export refuses are found in the server's plan as the
// server writes it: names before "(" outside its quoted constants, whether
// qualified or quoted.
#include "platform/dac/DacInternal.h"

#include <gtest/gtest.h>

TEST(PgPlanCalls, FunctionsActingPastReadOnlyAreFoundOutsideConstants)
{
    const struct {
        const char *plan; // EXPLAIN (VERBOSE, FORMAT JSON) output
        const char *called;
    } cases[] = {
        {R"j([{"Plan": {"Output": ["lo_export('16384'::oid, '/tmp/x'::text)"]}}])j", "lo_export"},
        {R"j([{"Plan": {"Function Call": "pg_catalog.pg_reload_conf()"}}])j", "pg_reload_conf"},
        {R"j([{"Plan": {"Plans": [{"Filter": "\"pg_terminate_backend\"(4711)"}]}}])j", "pg_terminate_backend"},
        {R"j([{"Plan": {"Output": ["dblink_exec('x'::text)"]}}])j", "dblink_exec"},
        {R"j([{"Plan": {"Output": ["PG_SWITCH_WAL ()"]}}])j", "pg_switch_wal"},
        {R"j([{"Plan": {"Filter": "(name = 'lo_export(1)'::text)"}}])j", ""},
        {R"j([{"Plan": {"Filter": "(name = 'it''s pg_reload_conf()'::text)"}}])j", ""},
        {R"j([{"Plan": {"Filter": "(name = E'\\' lo_export('::text)"}}])j", ""},
        {R"j([{"Plan": {"Output": ["my_lo_export(1)", "t.lo_export"]}}])j", ""},
        {R"j([{"Plan": {"Output": ["upper(name)", "content"]}}])j", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dac::PgServerReachingCall(QByteArray(c.plan)), QString::fromUtf8(c.called)) << c.plan;
}
