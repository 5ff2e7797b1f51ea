#pragma once
// The INI reader of task files and logon sections: reads values up to
// 307,200 characters; writes are the standard INI file's.
#include "platform/UIniFile.h"

class TMyIniFile : public TIniFile {
public:
    static constexpr int MaxValueLength = 307200;
    using TIniFile::TIniFile;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const override;
};
