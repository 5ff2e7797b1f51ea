/*
 * Keeps one debug-level in-memory log appender for the whole process, attached to the global
 * logger and capped in size. The appender is built by a function-local static holder. A
 * namespace-scope initializer forces its creation during static initialization, so early log lines
 * are kept. Every accessor goes through the same holder.
 */
#include "shell/UDebugHelper.h"
#include "shell/ULog.h"
#include "shell/UMemoryLogAppender.h"

#include <memory>

namespace {
struct DebugLogHolder {
    std::unique_ptr<TMemoryLogAppender> log;
    DebugLogHolder()
    {
        log = std::make_unique<TMemoryLogAppender>();
        log->UseDebugLevel();
        log->MaxChars = TDebugHelper::DebugLogMaxChars;
        TLog::GlobalLogger()->AddAppender(log.get());
    }
};

DebugLogHolder &holder()
{
    // The holder is created on first use, by whichever caller comes first.
    static DebugLogHolder h;
    return h;
}

// Attached during start-up, before anything logs.
[[maybe_unused]] const bool g_debugLogAttached = (holder(), true);
}

TMemoryLogAppender *TDebugHelper::DebugLog()
{
    return holder().log.get();
}

QString TDebugHelper::GetDebugLogText()
{
    return holder().log->GetText();
}

void TDebugHelper::ClearDebugLog()
{
    holder().log->Clear();
}
