#pragma once
#include "lob/UBatchFileCreator.h"

#include <QString>
#include <functional>

class TDBObjectFactory;
class TLogonOption;

// A batch-file creator that also writes the logon sections into the task
// file. Each dialog shows the logon the user is logged on to now.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    QString ParamName;
    TDBObjectFactory *DBFactory = nullptr;     // not owned; whose current logon the dialogs show
    TLogonOption *SourceLogonOption = nullptr; // not owned
    TLogonOption *TargetLogonOption = nullptr; // not owned

    void ExecuteForSessionFile(const QString &sessionFile) override;
    // Both options := the logon option of DBFactory's current logon (none
    // without a factory or a logon).
    void RenewLogonOptions();

    // The "Create Batch File" dialog, installed by the interactive program:
    // shown with this creator's parameter name and options and the task file
    // (may be empty); true when a batch file was made.
    using TDialog = std::function<bool(TLogonBatchFileCreator &creator, const QString &sessionFile)>;
    static void SetDialog(TDialog dialog);
};
