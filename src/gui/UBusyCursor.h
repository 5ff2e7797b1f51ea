#pragma once
// The hourglass for the length of a scope: set on construction, restored on
// every way out, exceptions included.
#include <QtGlobal>

class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};
