/*
 * Decides whether an error about an Access file calls for the Access Database Engine. The error
 * text and architecture are stored, Advice and Keyword are cleared, and they are filled only when
 * advice applies. The one-argument form reads the machine's Access architecture and version.
 */
#include "shell/UOfficeVersionSolution.h"

#include "shell/USystemUtil.h"

bool TOfficeVersionSolution::AnalyzeError(const QString &errorText)
{
    return AnalyzeError(errorText, GetAccessArch(), GetAccessVersion());
}

int TOfficeVersionSolution::AccessMajorVersion(const QString &accessVersion)
{
    // Parses the digits between the first "v" and the next dot, so "v12.0" gives 12. Text without
    // a "v", or with a non-numeric part, gives 0.
    const qsizetype v = accessVersion.indexOf(QLatin1Char('v'));
    if (v < 0)
        return 0;
    const qsizetype dot = accessVersion.indexOf(QLatin1Char('.'), v + 1);
    const QString number = dot < 0 ? accessVersion.mid(v + 1) : accessVersion.mid(v + 1, dot - v - 1);
    bool ok = false;
    const int major = number.toInt(&ok);
    return ok ? major : 0;
}

bool TOfficeVersionSolution::AnalyzeError(const QString &errorText, const QString &accessArch,
                                          const QString &accessVersion)
{
    ErrorText = errorText;
    AccessArch = accessArch.isEmpty() ? QStringLiteral("x86") : accessArch;
    Advice.clear();
    Keyword.clear();
    const bool officeFile = errorText.contains(QLatin1String(".mdb")) || errorText.contains(QLatin1String(".accdb"))
        || errorText.contains(QLatin1String("Cannot create ODBC alias"));
    // Only texts naming ".accdb" go on; ".mdb" or the alias message alone never give advice.
    if (!officeFile || !errorText.contains(QLatin1String(".accdb")))
        return false;
    // Advice applies for 64-bit Access, an empty version, or a major version below 12, where 0
    // counts as below.
    const bool advise =
        AccessArch == QLatin1String("x64") || accessVersion.isEmpty() || AccessMajorVersion(accessVersion) < 12;
    if (!advise)
        return false;
    Advice = QStringLiteral("If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and "
                            "install Microsoft Access Database Engine.");
    Keyword = QStringLiteral("office_engine");
    return true;
}
