#pragma once
// The in-memory debug log of the whole run, attached to "Global" at start-up.
#include <QString>

class TMemoryLogAppender;

class TDebugHelper {
public:
    static constexpr int DebugLogMaxChars = 524288;
    static TMemoryLogAppender *DebugLog();
    static QString GetDebugLogText();
    static void ClearDebugLog();
};
