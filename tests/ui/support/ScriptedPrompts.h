#pragma once
// The scripted prompt service for a test function: when the scope ends, a
// prompt nobody scripted, or a scripted answer nobody asked for, fails the
// test (unless it failed already).
#include "support/UScriptedPromptService.h"

#include <QtTest>

class ScriptedPrompts : public TScopedScriptedPrompts {
public:
    ScriptedPrompts(const char *file = __builtin_FILE(), int line = __builtin_LINE()) : m_file(file), m_line(line) {}
    ~ScriptedPrompts()
    {
        if (QTest::currentTestFailed())
            return;
        if (!(*this)->Unexpected.isEmpty())
            QTest::qFail(qPrintable("Unexpected prompts: " + (*this)->Unexpected.join(" | ")), m_file, m_line);
        else if ((*this)->Pending() > 0)
            QTest::qFail(qPrintable(QString::number((*this)->Pending()) + " scripted answers were not asked for"),
                         m_file, m_line);
    }

private:
    const char *m_file;
    int m_line;
};
