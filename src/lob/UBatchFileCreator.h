#pragma once
// Makes batch files for saved tasks through its dialog.
#include "platform/TObject.h"

#include <QString>

class TBatchFileCreator : public TObject {
public:
    TBatchFileCreator() = default;
    // The dialog with empty file names.
    void Execute() { ExecuteForSessionFile(QString()); }
    // The dialog with the task file and the log and batch files derived from it.
    virtual void ExecuteForSessionFile(const QString &sessionFile) = 0;
};
