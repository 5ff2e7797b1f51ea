/*
 * Sends PostgreSQL notices from every routed connection to one process-wide sink, read atomically
 * at each notice, or to standard error while none is set.
 */
#include "platform/dac/DacNotices.h"

#include <atomic>
#include <cstdio>
#include <libpq-fe.h>

namespace dac {

namespace {

std::atomic<TNoticeSink> g_sink{nullptr};

void PgNotice(void *, const char *message)
{
    if (const TNoticeSink sink = g_sink.load()) {
        // Trimming drops the line end that libpq puts on each message.
        sink(QString::fromUtf8(message).trimmed());
        return;
    }
    std::fputs(message, stderr); // as libpq itself would
}

}

void SetNoticeSink(TNoticeSink sink)
{
    g_sink = sink;
}

void RouteNotices(pg_conn *connection)
{
    if (connection)
        PQsetNoticeProcessor(connection, &PgNotice, nullptr);
}

}
