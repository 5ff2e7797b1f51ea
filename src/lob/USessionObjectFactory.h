#pragma once
// Tells task kinds apart by the task file and makes the task, its executor
// and the log outputer of a command-line run. Everything returned belongs to
// the caller.
#include "platform/TObject.h"

#include <QString>

class TTaskSession;
class TSessionExecutor;
class TOutputer;

class TSessionObjectFactory : public TObject {
public:
    ~TSessionObjectFactory() override = default;
    virtual bool IsValidTaskFile(const QString &fileName) = 0;
    virtual TTaskSession *CreateSession(const QString &fileName) = 0;
    virtual TSessionExecutor *CreateExecutor(const QString &fileName) = 0;
    virtual TOutputer *CreateOutputer(const QString &taskFileName, const QString &logFileName) = 0;
};
