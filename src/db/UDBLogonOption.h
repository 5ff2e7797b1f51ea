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
    void LoadFromParams(const QStringList &params) override;
    QString GetParamsText() const override;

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
    // One value an adapter keeps with a saved logon: the registry value and
    // INI key name, its field and the INI read default. `number`: held in the
    // registry as a 32-bit number (the text must convert; read back as text).
    struct TSavedKey {
        QString name;
        QString *field;
        QString iniDefault = {};
        bool number = false;
    };
    // One command-line value: the prefixed key, the plain key (none when
    // empty), the field, whether each is lower-cased and the default.
    struct TParamKey {
        QString prefixed;
        QString plain;
        QString *field;
        bool lowerPrefixed = false;
        bool lowerPlain = false;
        QString defaultValue = {};
    };
    // The adapter's saved values, in the order they are read and written,
    // after the common ones. None here.
    virtual QList<TSavedKey> SavedKeys();
    // The adapter's command-line values, in parameter-text order.
    virtual QList<TParamKey> ParamKeys();

    // Validate steps: the message of the first empty value; a file or folder
    // path that must be given and exist.
    struct TRequired {
        const QString &value;
        const char *message;
    };
    bool RequireFilled(std::initializer_list<TRequired> checks);
    bool RequirePath(const QString &path, const char *emptyMessage, bool folder);
    // A port text that is empty or a whole number from 1 to 65535.
    bool RequirePort(const QString &port);

    // The port for the connection: the fallback for an empty text, else a
    // whole number from 1 to 65535 (ParsePort raises for anything else).
    static int PortOr(const QString &text, int fallback);
    // Text to integer, or EConvertError naming the text.
    static int StrToInt(const QString &text);

    static QString SpecificOption(TUniConnection *connection, const QString &name);
    static void SetSpecificOption(TUniConnection *connection, const QString &name, const QString &value);

private:
    std::unique_ptr<TSSHConnectionOption> m_sshOption;
};

// A logon to a server by host, port, user and database, saved with its port
// as a number: MySQL and PostgreSQL, which differ here only in their
// parameter prefix and default port.
class THostDBLogonOption : public TDBLogonOption {
public:
    QString Username;
    QString Server;
    QString Database;
    QString Port;

    bool Validate() override;
    void LoadFromConnection(TUniConnection *connection) override;
    void ApplyToConnection(TUniConnection *connection) override;

protected:
    THostDBLogonOption(const QString &paramPrefix, int defaultPort);
    QList<TSavedKey> SavedKeys() override;
    QList<TParamKey> ParamKeys() override;

private:
    QString m_paramPrefix;
    int m_defaultPort;
};
