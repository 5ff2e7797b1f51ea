#pragma once
// One set of logon settings: the password part common to every logon, the
// saved-logon list of a database type in the registry store, and the virtual
// slots the database logon options fill.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>

class TLogonOption : public TObject {
public:
    TLogonOption() = default;
    ~TLogonOption() override = default;

    QString Password;
    bool SavePassword = false;
    bool PasswordEncrypted = false;
    QString ValidationMessage;

    virtual QString GetRegistryKey() const;
    virtual bool Validate();
    virtual void LoadFromRegistry(const QString &serverName);
    virtual void SaveToRegistry(const QString &serverName);
    virtual void LoadFromIni(const QString &fileName, const QString &section);
    virtual void SaveToIni(const QString &fileName, const QString &section);
    virtual QString GetTypeName() const;
    virtual void LoadFromParams(const QStringList &params);
    virtual QString GetParamsText() const;
    virtual QString GetDescription() const;

    static QString EscapeServerName(const QString &text);
    static QString UnescapeServerName(const QString &text);
    // The saved logon's key; its name is matched by exact spelling (keys
    // differing by case alone are different logons here).
    QString GetServerKey(const QString &serverName) const;
    void GetSavedServers(QStringList &list) const;
    QString GetLastServer(const QString &role = QString()) const;
    void SetLastServer(const QString &serverName, const QString &role = QString());

    // Helpers shared by the logon options.
    // True for "True" in any letter case and for a number other than 0.
    static bool TextToBool(const QString &text);
    // The stored password text of a registry value or INI key: deciphered when
    // the encrypted flag is set and the text is not empty.
    static QString ReadStoredPassword(const QString &text, bool encrypted);
    // The same for the key passwordKey of an INI section (flag key
    // passwordKey + "Encrypted"). Task files are edited by hand: a text that
    // is not enciphered raises an error naming the key, section and file.
    static QString ReadIniPassword(const QString &fileName, const QString &section, const QString &passwordKey,
                                   const QString &text, bool encrypted);
    // A command-line value: the prefixed name's value trimmed, else the plain
    // name's (when given) trimmed; lower-cased as asked; the default when empty.
    static QString ParamValue(const QStringList &params, const QString &prefixedName, const QString &plainName,
                              bool lowerPrefixed = false, bool lowerPlain = false,
                              const QString &defaultValue = QString());
    // " name=\"value\"" for each pair, in order.
    static QString ParamsText(const QList<QPair<QString, QString>> &pairs);
};
