#pragma once
// Where the notices a database server sends beside its answers go
// (PostgreSQL's NOTICE and WARNING messages, such as "terminating connection
// due to administrator command"). Without a sink the client library's own
// default stands: standard error.
#include <QString>

struct pg_conn;

namespace dac {

// Called on the thread that uses the connection; text without its line end.
using TNoticeSink = void (*)(const QString &text);
// For every PostgreSQL connection opened from now on; nullptr: standard error.
void SetNoticeSink(TNoticeSink sink);
// Hands the connection's notices to the sink (done when a connection opens).
void RouteNotices(pg_conn *connection);

}
