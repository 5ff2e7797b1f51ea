#include "shell/UExceptionReport.h"

#include <cstdio>

namespace {
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
}

void WriteErrorToStderr(const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

void ShowExceptionReport(const QString &message)
{
    if (handler())
        handler()(message);
    else
        WriteErrorToStderr(message);
}

void SetExceptionReportHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}
