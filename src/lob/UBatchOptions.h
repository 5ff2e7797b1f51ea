#pragma once
// The three files of a batch file (task, log, batch) with their checks, and
// the one command line that runs the task. On Linux the batch file is an
// executable shell script; on Windows a .bat of that line.
#include "platform/TObject.h"

#include <QString>

class TBatchOptions : public TObject {
public:
    QString ParamName = QStringLiteral("session");
    QString SessionFile;
    QString LogFile;
    QString BatchFile;
    QString ErrorText;

    // False with ErrorText naming the first empty file name.
    virtual bool Validate();
    virtual void CreateBatchFile() = 0;

    // "<exe>"  <param>="<task file>" logfile="<log file>": on Linux the values
    // are escaped for the shell inside their double quotes ($ ` \ ").
    QString BatchLine() const;
    // Writes the line into BatchFile, replacing it: "#!/bin/sh" first and
    // owner-only executable on Linux, CR LF on Windows. Raises EInOutError.
    void WriteBatchFile() const;

    // The program the line starts: the running program unless set.
    static QString ProgramFile();
    static void SetProgramFile(const QString &file);
    // Escapes $ ` \ " for a double-quoted shell word.
    static QString QuoteForShell(const QString &value);
};
