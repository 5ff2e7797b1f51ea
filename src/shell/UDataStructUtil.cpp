/*
 * Builds the next name of a numbered series, keeping the kept prefix within limit - reserve
 * characters.
 */
#include "shell/UDataStructUtil.h"

QString GetNextSeriesName(const QString &name, int limit, int reserve)
{
    const int cut = qMax(0, limit - reserve);
    if (name.size() <= cut)
        return name + QStringLiteral("_1");
    const QString head = name.left(cut);
    const QString tail = name.mid(cut);
    // Example with limit 9 and reserve 3: "Report_4" splits into "Report" and "_4", giving
    // "Report_5".
    if (tail.startsWith(QLatin1Char('_'))) {
        bool ok = false;
        const qlonglong n = tail.mid(1).toLongLong(&ok);
        if (ok)
            return head + QLatin1Char('_') + QString::number(n + 1);
    }
    return head + QStringLiteral("_1");
}
