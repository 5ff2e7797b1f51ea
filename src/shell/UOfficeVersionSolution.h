#pragma once
// Advice for errors about Access database files: a file of Office 2007 and
// later (.accdb) needs the Access Database Engine when the installed Access
// is older or 64-bit.
#include "platform/TObject.h"

#include <QString>

class TOfficeVersionSolution : public TObject {
public:
    QString ErrorText;
    QString AccessArch;
    QString Advice;  // empty when there is none
    QString Keyword; // empty when there is none

    // True when advice was found (then in Advice and Keyword).
    bool AnalyzeError(const QString &errorText);
    // The same with the Access facts given (the machine's are read by AnalyzeError).
    bool AnalyzeError(const QString &errorText, const QString &accessArch, const QString &accessVersion);

    // The major number of a version text "...v<major>.<...>", 0 when there is none.
    static int AccessMajorVersion(const QString &accessVersion);
};
