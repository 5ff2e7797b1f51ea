#pragma once
// A saved task (import or export settings) with its task file, the list of
// recently used task files of its kind, a backup copy on save and change
// detection against the file.
#include "platform/TObject.h"
#include "platform/UIniFile.h"
#include "platform/UMruList.h"

#include <QString>
#include <memory>
#include <variant>

// One key of a task kind's section and the member that holds its value. Each
// kind keeps one table of them, which writing, reading and comparing share:
// a text is read with "" as default, a number with 0, a yes/no with no.
template <class TSession>
struct TTaskFileKey {
    const char *Name;
    std::variant<QString TSession::*, int TSession::*, bool TSession::*> Member;
    // Written with each line break as a blank (an SQL text: see OneLine).
    bool OneLine = false;
    // Reads the key in its place instead (files of older versions kept it otherwise).
    void (*Read)(const TIniFile &ini, const QString &fileName, const QString &section, TSession &session) = nullptr;
};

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
    // Throws, naming the key, when a value is longer than a task file reads back.
    virtual void CheckSavable() const = 0;
    // The section of the task file that holds this kind's keys.
    virtual QString SectionName() const = 0;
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

    // Blank instead of each line break: an INI value must stay on one line.
    // A "-- " comment followed by a line break is written as /* */ so that
    // it does not comment out what followed it.
    static QString OneLine(const QString &text);

protected:
    void SetFilter(const QString &filter) { m_filter = filter; }
    void SetDefaultExt(const QString &ext) { m_defaultExt = ext; }
    // The name made absolute against the current folder.
    static QString AbsolutePath(const QString &fileName);
    // A number key: absent or empty gives the default; any other text that is
    // not a whole number throws naming the file, section, key and value, so a
    // hand-written "update" or "true" never runs the task as 0.
    static int ReadNumber(const TIniFile &ini, const QString &fileName, const QString &section, const QString &key,
                          int defaultValue);
    // A yes/no key, written as 1 / 0.
    static bool ReadYesNo(const TIniFile &ini, const QString &fileName, const QString &section, const QString &key,
                          bool defaultValue);

    // Throws, naming the key, when a text is longer than a task file is read
    // back with: the task would run cut the next time it is loaded.
    template <class TSession, class TKeys>
    static void CheckKeysFit(const QString &section, const TKeys &keys, const TSession &session)
    {
        for (const TTaskFileKey<TSession> &key : keys) {
            if (const auto *text = std::get_if<QString TSession::*>(&key.Member)) {
                const QString &value = session.*(*text);
                CheckFits(section, QString::fromLatin1(key.Name), key.OneLine ? OneLine(value).size() : value.size());
            }
        }
    }
    // The keys of the table, in its order, with the session's values.
    template <class TSession, class TKeys>
    static void WriteKeys(TIniFile &ini, const QString &section, const TKeys &keys, const TSession &session)
    {
        for (const TTaskFileKey<TSession> &key : keys) {
            const QString name = QString::fromLatin1(key.Name);
            if (const auto *text = std::get_if<QString TSession::*>(&key.Member))
                ini.WriteString(section, name, key.OneLine ? OneLine(session.*(*text)) : session.*(*text));
            else if (const auto *number = std::get_if<int TSession::*>(&key.Member))
                ini.WriteInteger(section, name, session.*(*number));
            else if (const auto *yesNo = std::get_if<bool TSession::*>(&key.Member))
                ini.WriteBool(section, name, session.*(*yesNo));
        }
    }
    // The session's values from the keys of the table, in its order.
    template <class TSession, class TKeys>
    static void ReadKeys(const TIniFile &ini, const QString &fileName, const QString &section, const TKeys &keys,
                         TSession &session)
    {
        for (const TTaskFileKey<TSession> &key : keys) {
            if (key.Read) {
                key.Read(ini, fileName, section, session);
                continue;
            }
            const QString name = QString::fromLatin1(key.Name);
            if (const auto *text = std::get_if<QString TSession::*>(&key.Member))
                session.*(*text) = ini.ReadString(section, name, QString());
            else if (const auto *number = std::get_if<int TSession::*>(&key.Member))
                session.*(*number) = ReadNumber(ini, fileName, section, name, 0);
            else if (const auto *yesNo = std::get_if<bool TSession::*>(&key.Member))
                session.*(*yesNo) = ReadYesNo(ini, fileName, section, name, false);
        }
    }
    // Whether two sessions hold the same value under every key of the table.
    template <class TSession, class TKeys>
    static bool SameKeys(const TKeys &keys, const TSession &a, const TSession &b)
    {
        for (const TTaskFileKey<TSession> &key : keys) {
            const bool same = std::visit([&](auto member) { return a.*member == b.*member; }, key.Member);
            if (!same)
                return false;
        }
        return true;
    }

private:
    static void CheckFits(const QString &section, const QString &key, qsizetype length);
    void AddToMruList(const QString &fileName);

    std::unique_ptr<TMruList> m_mruList;
    QString m_filter;
    QString m_defaultExt;
    QString m_fileName;
};
