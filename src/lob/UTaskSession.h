#pragma once
// A saved task (import or export settings) with its task file, the list of
// recently used task files of its kind, a backup copy on save and change
// detection against the file.
#include "platform/TObject.h"
#include "platform/UMruList.h"

#include <QString>
#include <memory>

class TIniFile;

class TTaskSession : public TObject {
public:
    // The folder text the task forms show until one is chosen; counts as empty.
    static inline const QString SelectADirectory = QStringLiteral("select a directory");

    TTaskSession();
    ~TTaskSession() override;

    TMruList &MruList() { return *m_mruList; }
    const QString &Filter() const { return m_filter; }
    const QString &DefaultExt() const { return m_defaultExt; }
    const QString &FileName() const { return m_fileName; }

    // Backs up an existing file to <name>.bak, puts the name on the recent
    // list, then writes the task's section (other sections stay).
    virtual void SaveToFile(const QString &fileName);
    // Reads the task's section; a missing file or section gives defaults.
    virtual void LoadFromFile(const QString &fileName);
    virtual bool SameAs(const TTaskSession &other) const = 0;
    // Writes the task's section key by key into the file; no backup, no recent entry.
    virtual void WriteToIniFile(const QString &fileName) const = 0;
    virtual bool IsBlank() const = 0;
    virtual std::unique_ptr<TTaskSession> NewSession() const = 0;
    // "From : <source>" CR LF "To : <target>".
    virtual QString GetDescription() const = 0;

    // True when never saved, or when the file holds other settings.
    bool IsChanged() const;
    // The file name, or the description of a task never saved.
    QString GetDisplayName() const;

protected:
    void SetFilter(const QString &filter) { m_filter = filter; }
    void SetDefaultExt(const QString &ext) { m_defaultExt = ext; }
    // The name made absolute against the current folder.
    static QString AbsolutePath(const QString &fileName);
    // Blank instead of each line break: an INI value must stay on one line.
    static QString OneLine(const QString &text);
    // A number key: absent or empty gives the default; any other text that is
    // not a whole number throws naming the file, section, key and value, so a
    // hand-written "update" or "true" never runs the task as 0.
    static int ReadNumber(const TIniFile &ini, const QString &fileName, const QString &section, const QString &key,
                          int defaultValue);
    // A yes/no key, written as 1 / 0.
    static bool ReadYesNo(const TIniFile &ini, const QString &fileName, const QString &section, const QString &key,
                          bool defaultValue);

private:
    void AddToMruList(const QString &fileName);

    std::unique_ptr<TMruList> m_mruList;
    QString m_filter;
    QString m_defaultExt;
    QString m_fileName;
};
