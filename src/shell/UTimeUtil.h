#pragma once
#include <QString>

// "hh:mm:ss" with at least two digits each; hours are not capped, seconds are
// rounded (halves to even) after the minutes were taken off, so 59,600 ms is "00:00:60".
QString FormatElapsedTime(double milliseconds);
// elapsed / (done / all) - elapsed; 0 when done or all is 0.
double EstimateRemainingTime(int done, int all, double elapsed);
