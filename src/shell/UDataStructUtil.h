#pragma once
#include <QString>

// The next name of a series within a length limit: "<name>_1" while the name
// fits in limit - reserve characters, else the first limit - reserve
// characters and "_<n + 1>" (n the number after them) or "_1".
QString GetNextSeriesName(const QString &name, int limit, int reserve);
