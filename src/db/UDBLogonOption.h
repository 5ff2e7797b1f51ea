#pragma once
// The logon settings of one database type: the common values (Unicode switch,
// SSH tunnel) and the slots each database's option class fills: parameters,
// input checks and how the settings reach a connection.
#include "db/ULogonOption.h"
#include "db/USSHConnectionOption.h"

#include <memory>

class TUniConnection;
class TSSHConnection;

class TDBLogonOption : public TLogonOption {
public:
    TDBLogonOption();
    ~TDBLogonOption() override;

    QString UseUnicode;
    bool UseSSH = false;
    TSSHConnectionOption *SSHOption() const { return m_sshOption.get(); }

    QString GetRegistryKey() const override;
    void LoadFromRegistry(const QString &serverName) override;
    void SaveToRegistry(const QString &serverName) override;
    void LoadFromIni(const QString &fileName, const QString &section) override;
    void SaveToIni(const QString &fileName, const QString &section) override;
    QString GetTypeName() const override;
    QString GetDescription() const override;

    virtual void LoadFromConnection(TUniConnection *connection);
    virtual void ApplyToConnection(TUniConnection *connection);
    virtual QString GetDBType() const;
    virtual void LoadFromConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel);
    virtual void ApplyToConnectionAndSSH(TUniConnection *connection, TSSHConnection *tunnel);
    virtual void BeforeConnect(TUniConnection *connection);
    virtual void AfterConnect(TUniConnection *connection);
    virtual QString GetConnectionKey(TUniConnection *connection);

    // The registry type key of a database type name ("PostgreSQL" -> "...\PostgresList").
    static QString RegistryKeyOfType(const QString &dbType);

protected:
    // Shared steps of the database options: string values of the saved-logon
    // key, string keys of an INI section (with their read defaults).
    struct TIniKey {
        const char *name;
        QString *field;
        QString defaultValue;
    };
    void ReadRegStrings(const QString &serverName, std::initializer_list<QPair<const char *, QString *>> values) const;
    void WriteRegStrings(const QString &serverName, std::initializer_list<QPair<const char *, QString>> values) const;
    static void ReadIniStrings(const QString &fileName, const QString &section, std::initializer_list<TIniKey> keys);
    static void WriteIniStrings(const QString &fileName, const QString &section,
                                std::initializer_list<QPair<const char *, QString>> keys);
    // "Port" saved as a registry number: raises the conversion error for a
    // text that is not a number; read back as decimal text.
    void WriteRegPort(const QString &serverName, const QString &port) const;
    QString ReadRegPort(const QString &serverName) const;
    // Text to integer for the connection, with a fallback for a text that is
    // not a number.
    static int PortOr(const QString &text, int fallback);
    // Text to integer, or EConvertError naming the text.
    static int StrToInt(const QString &text);

    static QString SpecificOption(TUniConnection *connection, const QString &name);
    static void SetSpecificOption(TUniConnection *connection, const QString &name, const QString &value);

private:
    std::unique_ptr<TSSHConnectionOption> m_sshOption;
};
