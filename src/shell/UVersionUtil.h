#pragma once
#include <QString>

// The file's version text: the program's own version for the running
// executable, "x.x.x.x" for any other file.
QString GetFileVersionText(const QString &fileName);
// Cuts the part before the first "." (the whole number, so "10.2.0.1" gives
// "10"; "x" when the text begins with ".") and removes it and the dot.
QString CutVersionPart(QString &versionText);
void SplitVersion(const QString &versionText, QString &major, QString &minor, QString &release, QString &build);
// "<major>.<minor>" of the file's version.
QString GetMajorMinorVersion(const QString &fileName);
// "v<a>.<b>.<c> build <d>", or "GetFileVersionInfo failed: (<code>) <message>".
QString GetFileVersionBuild(const QString &fileName);
// The running executable's full path ("" before the application object exists).
QString GetAppFileName();
// The program's version, four dot-separated numbers.
QString GetProgramVersion();
