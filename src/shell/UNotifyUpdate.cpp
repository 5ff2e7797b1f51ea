/*
 * One handler lives in a function-local static, and NotifyUpdate does nothing until one is set.
 */
#include "shell/UNotifyUpdate.h"

namespace {
std::function<void()> &handler()
{
    static std::function<void()> h;
    return h;
}
}

void NotifyUpdate()
{
    if (handler())
        handler()();
}

void SetNotifyUpdateHandler(std::function<void()> h)
{
    handler() = std::move(h);
}
