#pragma once
#include "lob/USessionObjectFactory.h"

// The program's task-file kinds: ".ilt" import tasks and ".elt" export tasks
// (the extension compared exactly).
class TVarnellSessionObjectFactory : public TSessionObjectFactory {
public:
    bool IsValidTaskFile(const QString &fileName) override;
    TTaskSession *CreateSession(const QString &fileName) override;
    // The task executors come with the import and export runs; none until then.
    TSessionExecutor *CreateExecutor(const QString &fileName) override;
    TOutputer *CreateOutputer(const QString &taskFileName, const QString &logFileName) override;
};
