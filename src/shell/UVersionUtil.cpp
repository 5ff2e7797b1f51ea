/*
 * Provides version texts built from the compiled-in QV_VERSION. Only the running executable,
 * recognised with IsSameFile, reports a real version; every other file gets placeholder or error
 * texts. CutVersionPart and SplitVersion take a dotted text apart piece by piece, and
 * GetMajorMinorVersion uses them to give the update check its current version.
 */
#include "shell/UVersionUtil.h"
#include "platform/UFileIdentity.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#ifndef QV_VERSION
#define QV_VERSION "0.0.0"
#endif

QString GetProgramVersion()
{
    QStringList parts = QStringLiteral(QV_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString GetAppFileName()
{
    // The name is empty until a QCoreApplication exists, and until then every file counts as some
    // other file.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

namespace {
bool isOwnExecutable(const QString &fileName)
{
    const QString self = GetAppFileName();
    if (self.isEmpty() || fileName.isEmpty())
        return false;
    return IsSameFile(fileName, self);
}
}

QString GetFileVersionText(const QString &fileName)
{
    return isOwnExecutable(fileName) ? GetProgramVersion() : QStringLiteral("x.x.x.x");
}

QString CutVersionPart(QString &versionText)
{
    const qsizetype dot = versionText.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        // A text without a dot is taken whole and emptied, so later calls give "x". For example,
        // SplitVersion on "10.2" gives 10, 2, x and an empty build.
        const QString part = versionText.isEmpty() ? QStringLiteral("x") : versionText;
        versionText.clear();
        return part;
    }
    const QString part = dot == 0 ? QStringLiteral("x") : versionText.left(dot);
    versionText.remove(0, dot + 1);
    return part;
}

void SplitVersion(const QString &versionText, QString &major, QString &minor, QString &release, QString &build)
{
    QString rest = versionText;
    major = CutVersionPart(rest);
    minor = CutVersionPart(rest);
    release = CutVersionPart(rest);
    build = rest;
}

QString GetMajorMinorVersion(const QString &fileName)
{
    QString major, minor, release, build;
    SplitVersion(GetFileVersionText(fileName), major, minor, release, build);
    return QStringLiteral("%1.%2").arg(major, minor);
}

QString GetFileVersionBuild(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return QStringLiteral("GetFileVersionInfo failed: (2) The system cannot find the file specified.");
    if (!isOwnExecutable(fileName))
        return QStringLiteral(
            "GetFileVersionInfo failed: (1813) The specified resource type cannot be found in the image file.");
    const QStringList p = GetProgramVersion().split(QLatin1Char('.'));
    // Each part goes through toInt, so a non-numeric part shows as 0.
    return QStringLiteral("v%1.%2.%3 build %4")
        .arg(p.value(0).toInt())
        .arg(p.value(1).toInt())
        .arg(p.value(2).toInt())
        .arg(p.value(3).toInt());
}
