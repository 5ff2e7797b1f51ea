#pragma once
#include "lob/UBatchFileCreator.h"

#include <QString>

class TLogonOption;

// A batch-file creator that also writes the logon sections into the task file.
class TLogonBatchFileCreator : public TBatchFileCreator {
public:
    QString ParamName;
    TLogonOption *SourceLogonOption = nullptr; // not owned
    TLogonOption *TargetLogonOption = nullptr; // not owned
};
