// The server's answer to the check of a statement's calls decides: each
// refused function is named with its reason, and an answer that is missing,
// an error or not understood refuses the statement too.
#include "platform/dac/DacInternal.h"

#include <gtest/gtest.h>

TEST(PgCalls, TheAnswerRefusesNamedFunctionsAndFailsClosed)
{
    const struct {
        const char *answer;
        const char *refusal; // a part of it; empty: the statement runs
    } cases[] = {
        {"checked\n", ""},
        {"checked", ""},
        {"checked\nlo_export\tvolatile", "calls lo_export(), which PostgreSQL marks volatile"},
        {"checked\nquery_to_xml\tsql", "calls query_to_xml(), which runs SQL of its own"},
        {"checked\npg_reload_conf\tvolatile\nts_stat\tsql\npg_notify\tvolatile",
         "pg_reload_conf(), pg_notify(), which PostgreSQL marks volatile"},
        {"checked\npg_reload_conf\tvolatile\nts_stat\tsql\npg_notify\tvolatile", "; and ts_stat(), which runs SQL"},
        {"", "can not take the statement as a view"},
        {"checke", "the check gave no answer"},
        {"error\tcolumn \"qv_c1\" has pseudo-type record", "(column \"qv_c1\" has pseudo-type record)"},
        {"checked\nlo_export", "not understood: lo_export"},
        {"checked\n\tvolatile", "not understood"},
    };
    for (const auto &c : cases) {
        const QString refusal = dac::PgCallsRefusal(QString::fromUtf8(c.answer));
        if (!*c.refusal)
            EXPECT_TRUE(refusal.isEmpty()) << c.answer << ": " << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << c.answer << ": " << refusal.toStdString();
    }
}
