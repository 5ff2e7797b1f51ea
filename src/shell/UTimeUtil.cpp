/*
 * Formats elapsed milliseconds as hh:mm:ss and estimates the remaining time by scaling the elapsed
 * time to the fraction already done.
 */
#include "shell/UTimeUtil.h"

#include <cmath>

QString FormatElapsedTime(double milliseconds)
{
    double rest = milliseconds;
    qint64 hours = 0, minutes = 0;
    if (rest >= 3600000.0) {
        hours = qint64(std::floor(rest / 3600000.0));
        rest -= double(hours) * 3600000.0;
    }
    if (rest >= 60000.0) {
        minutes = qint64(std::floor(rest / 60000.0));
        rest -= double(minutes) * 60000.0;
    }
    const qint64 seconds = qint64(std::nearbyint(rest / 1000.0)); // default rounding mode: halves to even
    return QString::asprintf("%.2lld:%.2lld:%.2lld", hours, minutes, seconds);
}

double EstimateRemainingTime(int done, int all, double elapsed)
{
    if (done == 0 || all == 0)
        return 0;
    // For example, 25 of 100 done after 60000 ms gives 60000 / 0.25 - 60000 = 180000 ms left.
    return elapsed / (double(done) / double(all)) - elapsed;
}
