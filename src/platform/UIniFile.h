#pragma once
// INI files with the Windows private-profile rules: sections and keys compare
// case-insensitively, values are trimmed when read, a write updates the one
// line in place and keeps every other section, key and comment byte for byte.
// Every call works on the file itself (no cache), so two objects on one file
// always agree. Files are written with CR LF line ends.
// Encodings: UTF-8 (with or without a byte-order mark), UTF-16 with its mark
// (either byte order), and Windows-1252 for a file that is not valid UTF-8.
// A write keeps the file's encoding, except that a Windows-1252 file given a
// character beyond its code page is rewritten as UTF-8.
#include "platform/Exceptions.h"
#include "platform/TObject.h"

#include <QString>
#include <QStringList>

class EIniFileException : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EIniFileException"); }
};

class TIniFile : public TObject {
public:
    explicit TIniFile(const QString &fileName);
    ~TIniFile() override;

    const QString &FileName() const { return m_fileName; }

    // A missing file, section or key gives the default.
    virtual QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal, or hexadecimal written "0x..."; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // ReadInteger <> 0: "1" is true, "0" false, text that is not a number gives the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Raise EIniFileException "Unable to write to <file>" when the file cannot be
    // written; the file is then left as it was.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // Key names of the section, in file order.
    void ReadSection(const QString &section, QStringList &keys) const;
    void ReadSections(QStringList &sections) const;
    // "key=value" lines of the section, values trimmed.
    void ReadSectionValues(const QString &section, QStringList &lines) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // Writes happen at once; kept for callers written against the buffered classes.
    void UpdateFile() {}

    // When set, every write leaves the file readable and writable by its owner
    // only: for files that hold saved passwords. New files are always created so.
    void SetOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

protected:
    // The raw trimmed value, or false when the key is missing.
    bool FindValue(const QString &section, const QString &key, QString &value) const;

private:
    QString m_fileName;
    bool m_ownerOnly = false;
};
