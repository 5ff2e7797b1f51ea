#pragma once
// The maker's addresses the help items and error texts name.
#include <QString>

inline QString SupportEmail()
{
    return QStringLiteral("support@kelvaron.com");
}
inline QString ProductHomePage()
{
    return QStringLiteral("https://www.kelvaron.com/quorvane/");
}
