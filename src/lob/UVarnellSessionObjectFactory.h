#pragma once
// Import tasks end in ".ilt", export tasks in ".elt": the extension is the
// text from the last "." and is compared exactly, so "A.ILT" is no task file.
#include "lob/USessionObjectFactory.h"

class TVarnellSessionObjectFactory : public TSessionObjectFactory {
public:
    bool IsValidTaskFile(const QString &fileName) override;
    // The task read from the file; nullptr for a file of no task kind.
    TTaskSession *CreateSession(const QString &fileName) override;
    // nullptr for a file of no task kind.
    TSessionExecutor *CreateExecutor(const QString &fileName) override;
    // A log outputer on the log file; the task file does not matter.
    TOutputer *CreateOutputer(const QString &taskFileName, const QString &logFileName) override;

    // ".ilt" of "a.b.ilt", "" for a name without ".".
    static QString TaskFileExt(const QString &fileName);
};
