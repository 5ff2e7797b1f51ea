#pragma once
// Batch options that also write the logons into the task file: [SourceDB]
// (which the command line reads) and [TargetDB].
#include "lob/UBatchOptions.h"

class TLogonOption;

class TLogonBatchOptions : public TBatchOptions {
public:
    TLogonOption *SourceLogonOption = nullptr; // not owned
    TLogonOption *TargetLogonOption = nullptr; // not owned

    // The logons' own checks first, then the file names.
    bool Validate() override;
    // The logon sections (the task file then readable by its owner only), then the batch file.
    void CreateBatchFile() override;

    // Every password="..." value shown as six asterisks.
    static QString MaskPassword(const QString &text);
};
