#pragma once
// The message of what a piece of code raises, for tests that check the text
// a user would read.
#include "platform/Exceptions.h"

#include <QString>
#include <exception>
#include <functional>

namespace testenv {

// The message of the exception f raises; empty when it raises none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

}
