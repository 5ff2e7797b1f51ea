// Logon options of the nine database types: registry store, INI sections,
// command-line parameters and what they write into a connection.
#include "db/UDBLogonOption.h"
#include "db/USSHConnection.h"
#include "db/adapters/access/UAccessDBLogonOption.h"
#include "db/adapters/db2/UDB2DBLogonOption.h"
#include "db/adapters/dbf/UDBFDBLogonOption.h"
#include "db/adapters/mssql/UMsSqlDBLogonOption.h"
#include "db/adapters/mysql/UMysqlDBLogonOption.h"
#include "db/adapters/odbc/UODBCDBLogonOption.h"
#include "db/adapters/oracle/UOracleDBLogonOption.h"
#include "db/adapters/postgres/UPostgresDBLogonOption.h"
#include "db/adapters/sqlite/USqliteDBLogonOption.h"
#include "platform/UIniFile.h"
#include "platform/URegistry.h"
#include "platform/URttiUtil.h"
#include "platform/dac/UniConnection.h"
#include "shell/UCryptUtil.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <memory>

namespace {

using FieldRef = std::function<QString &(TDBLogonOption &)>;
// Pairs a field's name with an accessor that returns a reference into a TDBLogonOption, so the
// table-driven tests can read and write adapter-specific members through the base type; the name
// doubles as the registry value name and the INI key name in the checks below.
struct Field {
    QString name;
    FieldRef ref;
};
// Builds a Field named after the member's own spelling, whose accessor static_casts the base
// reference to Cls; the cast is only right on a Cls object, which holds because each TypeCase
// lists members of its own adapter class and its objects always come from create(c.key).
#define FIELD(Cls, f)                                                                                                  \
    Field                                                                                                              \
    {                                                                                                                  \
        QStringLiteral(#f), [](TDBLogonOption &o) -> QString & { return static_cast<Cls &>(o).f; }                     \
    }

// One adapter's expectations for the loops over all types; iniKeys pairs index by index with
// iniDefaults and paramKeys with paramFields, so both pairs must keep equal lengths and matching
// order. Password and UseUnicode are base members, so they appear in paramFields but never in
// fields.
struct TypeCase {
    QString key;                // adapter key
    QString dbType;             // GetDBType
    QString registryKey;        // type key
    QList<Field> fields;        // the adapter's own fields, in order
    QStringList iniKeys;        // adapter keys written into an INI section, in order
    QStringList iniDefaults;    // read default of each INI key
    QStringList paramKeys;      // GetParamsText keys, in order
    QStringList paramFields;    // the field each parameter carries
    QString plainDatabaseField; // field that "database=x" fills, empty when none
};

// Nine cases, one per adapter; a new adapter needs an entry here or no loop tests it. The order in
// fields is free, but iniKeys and paramKeys are compared as ordered lists, e.g. DB2 writes
// Hostname and Port first in INI although its fields start with Username. DB2 and ODBC have no
// plainDatabaseField: the ParamsRoundTrip test expects an unprefixed "database=x" to fill nothing
// there, and DB2 reads "server" instead.
QList<TypeCase> typeCases()
{
    return {
        {"Access",
         "Access",
         "Software\\Kelvaron\\AccessList",
         {FIELD(TAccessDBLogonOption, Username), FIELD(TAccessDBLogonOption, Database)},
         {"Username", "Database"},
         {"", ""},
         {"access_username", "access_password", "access_database", "access_unicode"},
         {"Username", "Password", "Database", "UseUnicode"},
         "Database"},
        {"DB2",
         "DB2",
         "Software\\Kelvaron\\DB2List",
         {FIELD(TDB2DBLogonOption, Username), FIELD(TDB2DBLogonOption, Database), FIELD(TDB2DBLogonOption, Protocol),
          FIELD(TDB2DBLogonOption, Hostname), FIELD(TDB2DBLogonOption, Port)},
         {"Hostname", "Port", "Username", "Database", "Protocol"},
         {"", "50000", "", "", ""},
         {"db2_username", "db2_password", "db2_server", "db2_protocol", "db2_hostname", "db2_port", "db2_unicode"},
         {"Username", "Password", "Database", "Protocol", "Hostname", "Port", "UseUnicode"},
         ""},
        {"DBF",
         "DBF",
         "Software\\Kelvaron\\DBFList",
         {FIELD(TDBFDBLogonOption, Username), FIELD(TDBFDBLogonOption, Database), FIELD(TDBFDBLogonOption, DBFFormat)},
         {"Username", "Database", "DBFFormat"},
         {"", "", "dfdBaseVII"},
         {"dbf_username", "dbf_password", "dbf_database", "dbf_format", "dbf_unicode"},
         {"Username", "Password", "Database", "DBFFormat", "UseUnicode"},
         ""},
        {"MsSql",
         "SQL Server",
         "Software\\Kelvaron\\SqlServerList",
         {FIELD(TMsSqlDBLogonOption, Username), FIELD(TMsSqlDBLogonOption, Server), FIELD(TMsSqlDBLogonOption, Port),
          FIELD(TMsSqlDBLogonOption, Database), FIELD(TMsSqlDBLogonOption, Authentication)},
         {"Server", "Port", "Authentication", "Username", "Database"},
         {"", "1433", "", "", ""},
         {"mssql_username", "mssql_password", "mssql_server", "mssql_port", "mssql_database", "mssql_auth"},
         {"Username", "Password", "Server", "Port", "Database", "Authentication"},
         "Database"},
        {"Mysql",
         "Mysql",
         "Software\\Kelvaron\\MysqlList",
         {FIELD(TMysqlDBLogonOption, Username), FIELD(TMysqlDBLogonOption, Server),
          FIELD(TMysqlDBLogonOption, Database), FIELD(TMysqlDBLogonOption, Port)},
         {"Server", "Port", "Username", "Database"},
         {"", "3306", "", ""},
         {"mysql_username", "mysql_password", "mysql_server", "mysql_database", "mysql_port", "mysql_unicode"},
         {"Username", "Password", "Server", "Database", "Port", "UseUnicode"},
         "Database"},
        {"ODBC",
         "ODBC",
         "Software\\Kelvaron\\ODBCList",
         {FIELD(TODBCDBLogonOption, Username), FIELD(TODBCDBLogonOption, Server)},
         {"Username", "Server"},
         {"", ""},
         {"ODBC_username", "ODBC_password", "ODBC_server", "ODBC_unicode"},
         {"Username", "Password", "Server", "UseUnicode"},
         ""},
        {"Oracle",
         "Oracle",
         "Software\\Kelvaron\\OracleList",
         {FIELD(TOracleDBLogonOption, Username), FIELD(TOracleDBLogonOption, Protocol),
          FIELD(TOracleDBLogonOption, Server), FIELD(TOracleDBLogonOption, Port), FIELD(TOracleDBLogonOption, Database),
          FIELD(TOracleDBLogonOption, Mode)},
         {"Username", "Protocol", "Server", "Port", "Database", "Mode"},
         {"", "", "", "1521", "", ""},
         {"oracle_username", "oracle_password", "oracle_database", "oracle_mode", "oracle_unicode"},
         {"Username", "Password", "Database", "Mode", "UseUnicode"},
         "Database"},
        {"Postgres",
         "PostgreSQL",
         "Software\\Kelvaron\\PostgresList",
         {FIELD(TPostgresDBLogonOption, Username), FIELD(TPostgresDBLogonOption, Server),
          FIELD(TPostgresDBLogonOption, Database), FIELD(TPostgresDBLogonOption, Port)},
         {"Server", "Port", "Username", "Database"},
         {"", "5432", "", ""},
         {"postgres_username", "postgres_password", "postgres_server", "postgres_database", "postgres_port",
          "postgres_unicode"},
         {"Username", "Password", "Server", "Database", "Port", "UseUnicode"},
         "Database"},
        {"Sqlite",
         "Sqlite",
         "Software\\Kelvaron\\SqliteList",
         {FIELD(TSqliteDBLogonOption, Database)},
         {"Database"},
         {""},
         {"sqlite_database", "sqlite_password", "sqlite_unicode"},
         {"Database", "Password", "UseUnicode"},
         "Database"},
    };
}

// Builds the adapter from its class name through TRttiUtil, e.g. key "Mysql" gives
// "UMysqlDBLogonOption.TMysqlDBLogonOption"; the unique_ptr owns the object, so each test
// iteration frees it when the iteration ends.
std::unique_ptr<TDBLogonOption> create(const QString &key)
{
    return std::unique_ptr<TDBLogonOption>(
        TRttiUtil::CreateObjectAs<TDBLogonOption>(QStringLiteral("U%1DBLogonOption.T%1DBLogonOption").arg(key)));
}

// Resolves a field name to a member: Password and UseUnicode come from the base class for every
// type, any other name from the case's field list. An unknown name records a non-fatal failure and
// hands back a shared dummy, so the caller's assignment or comparison still compiles and runs.
QString &fieldOf(const TypeCase &c, TDBLogonOption &o, const QString &name)
{
    if (name == QLatin1String("Password"))
        return o.Password;
    if (name == QLatin1String("UseUnicode"))
        return o.UseUnicode;
    for (const Field &f : c.fields)
        if (f.name == name)
            return f.ref(o);
    // A reference must bind to a living object, hence a function-local static; writes to it
    // persist across calls, which only matters after a failure has already been reported.
    static QString none;
    ADD_FAILURE() << "no field " << name.toStdString();
    return none;
}

// Distinct values for every field; ports numeric (two types save them as numbers).
void fill(const TypeCase &c, TDBLogonOption &o)
{
    // n rises once per field, ports included, so every value differs: for Mysql, with fields
    // Username, Server, Database and Port, the values are "MysqlUsername1", "MysqlServer2",
    // "MysqlDatabase3" and "1004". Only one branch of the conditional runs, so each field adds
    // exactly one to n.
    int n = 0;
    for (const Field &f : c.fields)
        f.ref(o) =
            f.name == QLatin1String("Port") ? QString::number(1000 + ++n) : c.key + f.name + QString::number(++n);
    // Password is not in the field list, so it is set here; SavePassword is true so the registry
    // keeps it, and "True" is the UseUnicode text the round trips expect back.
    o.Password = QStringLiteral("pw-%1").arg(c.key);
    o.SavePassword = true;
    o.UseUnicode = QStringLiteral("True");
}

// Builds a server key in user@host:port:database form with a backslash, so the registry test also
// exercises the escaping of "\" into "//"; the unique suffix keeps keys from different types and
// runs apart, e.g. "user@Mysql\INST:1:" followed by the suffix.
QString uniqueServerKey(const TypeCase &c)
{
    return QStringLiteral("user@%1\\INST:1:%2").arg(c.key, testenv::uniqueName(QStringLiteral("db")));
}

// Opens the key without creating it (false), so a key that was never saved is reported as a
// failure instead of silently reading back empty.
QString regValue(const QString &key, const QString &name)
{
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKey(key, false)) << key.toStdString();
    return reg.ReadString(name);
}

} // namespace

// Creating by name must give an object whose type name, DB type, registry list key and class name
// all agree with the table, and whose SSH option exists from the start with port 0 before anything
// is loaded.
TEST(LogonOption, EveryTypeIsCreatedByNameWithItsTypeAndRegistryKey)
{
    for (const TypeCase &c : typeCases()) {
        SCOPED_TRACE(c.key.toStdString());
        auto o = create(c.key);
        EXPECT_EQ(o->GetDBType(), c.dbType);
        EXPECT_EQ(o->GetTypeName(), c.dbType);
        EXPECT_EQ(o->GetRegistryKey(), c.registryKey);
        EXPECT_EQ(o->ClassName(), QStringLiteral("T%1DBLogonOption").arg(c.key));
        EXPECT_TRUE(o->SSHOption() != nullptr);
        EXPECT_EQ(o->SSHOption()->SSHPort, 0);
    }
}

// Saves a filled logon with SSH to the registry, checks the stored form value by value, then loads
// it into a fresh object and expects every setting back.
TEST(LogonOption, RegistryRoundTripOfEveryType)
{
    for (const TypeCase &c : typeCases()) {
        SCOPED_TRACE(c.key.toStdString());
        auto o = create(c.key);
        fill(c, *o);
        // The filler text is replaced by the SQL Server authentication text; a
        // Windows-authentication logon stores an empty Username, as the SqlServerAuthentication
        // test shows, which would break the field-by-field check below.
        if (c.key == QLatin1String("MsSql"))
            fieldOf(c, *o, QStringLiteral("Authentication")) = QStringLiteral("SQL Server Authentication");
        o->UseSSH = true;
        o->SSHOption()->SSHHost = QStringLiteral("gate.example");
        o->SSHOption()->SSHPort = 2022;
        o->SSHOption()->SSHUserName = QStringLiteral("tunnel");
        o->SSHOption()->SSHPassword = QStringLiteral("ssh-secret");
        o->SSHOption()->SSHSavePassword = true;
        const QString server = uniqueServerKey(c);
        // SetLastServer follows the save, so the fresh object below finds this key both in the
        // saved list and as the last server.
        o->SaveToRegistry(server);
        o->SetLastServer(server);

        // Stored form: escaped key, enciphered passwords, Booleans as numbers.
        const QString subKey =
            c.registryKey + QLatin1Char('\\') + QString(server).replace(QLatin1Char('\\'), QStringLiteral("//"));
        // Comparing against EncryptPassword of the clear text assumes it gives the same output for
        // the same input on each call.
        EXPECT_EQ(regValue(subKey, QStringLiteral("Password")), EncryptPassword(o->Password));
        EXPECT_EQ(regValue(subKey, QStringLiteral("SSHPassword")), EncryptPassword(QStringLiteral("ssh-secret")));
        EXPECT_EQ(regValue(subKey, QStringLiteral("PasswordEncrypted")), QStringLiteral("1"));
        // Booleans are stored as numbers: the UseUnicode text "True" is saved as "1".
        EXPECT_EQ(regValue(subKey, QStringLiteral("UseUnicode")), QStringLiteral("1"));
        // Each adapter field is stored under its own name; ports compare equal as text because
        // fill gives them purely numeric values, which also round-trip for types that store ports
        // as numbers.
        for (const Field &f : c.fields)
            EXPECT_EQ(regValue(subKey, f.name), f.ref(*o)) << f.name.toStdString();

        // A new object holds nothing of o, so the saved list, last server and loaded values can
        // only come from the registry.
        auto back = create(c.key);
        QStringList saved;
        back->GetSavedServers(saved);
        EXPECT_TRUE(saved.contains(server)) << saved.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(back->GetLastServer(), server);
        // Loading deciphers the password and turns the stored "1" back into the UseUnicode text
        // "True"; the SSH password is checked in clear text as well.
        back->LoadFromRegistry(server);
        EXPECT_EQ(back->Password, o->Password);
        EXPECT_TRUE(back->SavePassword);
        EXPECT_TRUE(back->PasswordEncrypted);
        EXPECT_EQ(back->UseUnicode, QStringLiteral("True"));
        EXPECT_TRUE(back->UseSSH);
        EXPECT_EQ(back->SSHOption()->SSHHost, QStringLiteral("gate.example"));
        EXPECT_EQ(back->SSHOption()->SSHPort, 2022);
        EXPECT_EQ(back->SSHOption()->SSHUserName, QStringLiteral("tunnel"));
        EXPECT_EQ(back->SSHOption()->SSHPassword, QStringLiteral("ssh-secret"));
        for (const Field &f : c.fields)
            EXPECT_EQ(f.ref(*back), f.ref(*o)) << f.name.toStdString();
    }
}

// Saves each type to its own INI file, checks key order, enciphering and file permissions, loads
// it back, then loads an absent section to check the read defaults.
TEST(LogonOption, IniRoundTripOfEveryTypeWithKeyOrderAndDefaults)
{
    // One directory for all types, but a file per type, so no section from one adapter can be read
    // by another.
    const QString dir = testenv::makeTempDir(QStringLiteral("ini"));
    for (const TypeCase &c : typeCases()) {
        SCOPED_TRACE(c.key.toStdString());
        const QString file = QDir(dir).filePath(c.key + QStringLiteral(".ilt"));
        auto o = create(c.key);
        fill(c, *o);
        // With SavePassword false the section still holds the enciphered password; the load below
        // must restore the password yet report SavePassword as false.
        o->SavePassword = false; // the INI section keeps the password anyway
        o->SaveToIni(file, QStringLiteral("SourceDB"));

        TIniFile ini(file);
        QStringList keys;
        // ReadSection lists key names in file order; the expected list is the six common keys
        // first, then the adapter's own keys in its write order.
        ini.ReadSection(QStringLiteral("SourceDB"), keys);
        EXPECT_EQ(keys,
                  QStringList({"SavePassword", "PasswordEncrypted", "Password", "UseUnicode", "UseSSH", "DBType"})
                      + c.iniKeys);
        EXPECT_EQ(ini.ReadString(QStringLiteral("SourceDB"), QStringLiteral("Password"), QString()),
                  EncryptPassword(o->Password));
        // The stored password must consist of uppercase hexadecimal digits only, so the section
        // holds no clear text.
        EXPECT_TRUE(ini.ReadString(QStringLiteral("SourceDB"), QStringLiteral("Password"), QString())
                        .contains(QRegularExpression(QStringLiteral("^[0-9A-F]+$"))));
        EXPECT_EQ(ini.ReadString(QStringLiteral("SourceDB"), QStringLiteral("DBType"), QString()), c.dbType);
        // Saved passwords: readable by the owner only.
        EXPECT_EQ(QFileInfo(file).permissions()
                      & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());

        auto back = create(c.key);
        back->LoadFromIni(file, QStringLiteral("SourceDB"));
        EXPECT_EQ(back->Password, o->Password);
        EXPECT_FALSE(back->SavePassword);
        EXPECT_EQ(back->UseUnicode, QStringLiteral("True"));
        // fill never sets UseSSH, so the section stores it false and the load must not turn it on.
        EXPECT_FALSE(back->UseSSH);
        for (const Field &f : c.fields)
            EXPECT_EQ(f.ref(*back), f.ref(*o)) << f.name.toStdString();

        // A section without the adapter keys gives the read defaults, over
        // whatever the object held before.
        auto empty = create(c.key);
        for (const QString &key : c.iniKeys)
            fieldOf(c, *empty, key) = QStringLiteral("7");
        empty->UseUnicode = QStringLiteral("True");
        empty->LoadFromIni(file, QStringLiteral("TargetDB"));
        for (int i = 0; i < c.iniKeys.size(); ++i)
            EXPECT_EQ(fieldOf(c, *empty, c.iniKeys[i]), c.iniDefaults[i]) << c.iniKeys[i].toStdString();
        // A missing UseUnicode key overwrites the preset "True" with "False", unlike the registry
        // path, where a missing value reads back as "0".
        EXPECT_EQ(empty->UseUnicode, QStringLiteral("False"));
    }
}

// Builds the command-line text of each type, parses it back into key=value items, and loads them
// into a fresh object; also checks the unprefixed "database" and "server" items.
TEST(LogonOption, ParamsRoundTripOfEveryType)
{
    for (const TypeCase &c : typeCases()) {
        SCOPED_TRACE(c.key.toStdString());
        auto o = create(c.key);
        fill(c, *o);
        // MsSql and Oracle get values in the forms the command line uses, where the filler texts
        // would not survive the trip; for Oracle the protocol decides what the database parameter
        // carries.
        if (c.key == QLatin1String("MsSql"))
            fieldOf(c, *o, QStringLiteral("Authentication")) = QStringLiteral("server");
        if (c.key == QLatin1String("Oracle")) {
            fieldOf(c, *o, QStringLiteral("Protocol")) = QStringLiteral("TCP/IP Connect");
            fieldOf(c, *o, QStringLiteral("Mode")) = QStringLiteral("sysdba");
        }
        // A lowercase "true" is expected to come back exactly as written.
        o->UseUnicode = QStringLiteral("true");
        const QString text = o->GetParamsText();
        // ' key="value"' for each key, in order.
        QStringList params;
        QStringList keysSeen;
        // Matches a space, a key of letters, digits and underscores, then a double-quoted value; a
        // value holding a double quote would not match, and fill never produces one.
        const QRegularExpression item(QStringLiteral(" ([A-Za-z0-9_]+)=\"([^\"]*)\""));
        EXPECT_TRUE(text.startsWith(QLatin1Char(' ')));
        for (auto it = item.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            keysSeen << m.captured(1);
            params << m.captured(1) + QLatin1Char('=') + m.captured(2);
        }
        // The keys must match the table exactly, in order and with the type's prefix, e.g.
        // "ODBC_username" keeps its uppercase prefix.
        EXPECT_EQ(keysSeen, c.paramKeys);

        auto back = create(c.key);
        back->LoadFromParams(params);
        for (int i = 0; i < c.paramKeys.size(); ++i) {
            const QString field = c.paramFields[i];
            // Oracle has no server, port or protocol parameters, so its database parameter carries
            // GetServerText, which combines them for the TCP/IP protocol set above.
            if (c.key == QLatin1String("Oracle") && field == QLatin1String("Database"))
                EXPECT_EQ(fieldOf(c, *back, field), static_cast<TOracleDBLogonOption &>(*o).GetServerText());
            else
                EXPECT_EQ(fieldOf(c, *back, field), fieldOf(c, *o, field)) << field.toStdString();
        }

        // The unprefixed "database" fills the database field where the type reads it.
        auto plain = create(c.key);
        plain->LoadFromParams({QStringLiteral("database=x")});
        if (!c.plainDatabaseField.isEmpty())
            EXPECT_EQ(fieldOf(c, *plain, c.plainDatabaseField), QStringLiteral("x"));
        else
            for (const Field &f : c.fields)
                EXPECT_NE(f.ref(*plain), QStringLiteral("x")) << f.name.toStdString();
    }
    // DB2 reads the unprefixed "server" into Database and, with no protocol given, takes
    // "Standard".
    auto db2 = create(QStringLiteral("DB2"));
    db2->LoadFromParams({QStringLiteral("server=SAMPLE")});
    EXPECT_EQ(static_cast<TDB2DBLogonOption &>(*db2).Database, QStringLiteral("SAMPLE"));
    EXPECT_EQ(static_cast<TDB2DBLogonOption &>(*db2).Protocol, QStringLiteral("Standard"));
}

// Loading parameters always replaces the preset "before": with no items Mysql and Postgres give an
// empty UseUnicode and the other types "False"; a given value is trimmed and, except for Oracle,
// lowercased, e.g. " TRUE " gives "true" while Oracle keeps "TRUE". The key match ignores case, as
// "ODBC_UNICODE" shows.
TEST(LogonOption, UnicodeFromParams)
{
    // key, params, expected UseUnicode
    const QList<std::tuple<QString, QStringList, QString>> cases = {
        {"Mysql", {}, ""},
        {"Postgres", {}, ""},
        {"Access", {}, "False"},
        {"DB2", {}, "False"},
        {"DBF", {}, "False"},
        {"ODBC", {}, "False"},
        {"Oracle", {}, "False"},
        {"Sqlite", {}, "False"},
        {"Mysql", {"mysql_unicode=TRUE"}, "true"},
        {"Mysql", {"unicode= TRUE "}, "true"},
        {"Postgres", {"postgres_unicode= True"}, "true"},
        {"Oracle", {"unicode=TRUE"}, "TRUE"},
        {"ODBC", {"ODBC_UNICODE=TRUE"}, "true"},
    };
    for (const auto &[key, params, expected] : cases) {
        auto o = create(key);
        o->UseUnicode = QStringLiteral("before");
        o->LoadFromParams(params);
        EXPECT_EQ(o->UseUnicode, expected) << key.toStdString() << " " << params.join(' ').toStdString();
    }
    // An empty value leaves no "UseUnicode" option on the connection.
    auto my = create(QStringLiteral("Mysql"));
    my->LoadFromParams({});
    TUniConnection conn(QStringLiteral("MySQL"));
    conn.SpecificOptions().SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    my->ApplyToConnection(&conn);
    EXPECT_EQ(conn.SpecificOptions().Values(QStringLiteral("UseUnicode")), QString());
}

// Checks that saved logon names decode both "//" and "_$slash$_" back to a backslash, that the
// LastTime subkey is not listed as a logon, and where the last server is stored.
TEST(LogonOption, SavedLogonListEscapesBackslashesAndSkipsLastTime)
{
    // The list of the type's saved logons, without those earlier tests saved.
    TRegistry().DeleteKey(QStringLiteral("Software\\Kelvaron\\SqlServerList"));
    TMsSqlDBLogonOption o;
    o.Username = QStringLiteral("sa");
    o.Server = QStringLiteral("HOST\\INSTANCE");
    o.Port = QStringLiteral("1433");
    o.Database = QStringLiteral("db");
    o.Authentication = QStringLiteral("SQL Server Authentication");
    // The backslash in the server key must be stored as "//" in the subkey name, as the names
    // check shows.
    o.SaveToRegistry(QStringLiteral("sa@HOST\\INSTANCE:1433:db"));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Kelvaron\\SqlServerList"), false));
        QStringList names;
        reg.GetKeyNames(names);
        EXPECT_EQ(names, QStringList{QStringLiteral("sa@HOST//INSTANCE:1433:db")});
        // A leading backslash opens from the root, and true creates the key; these hand-made keys
        // add a logon spelled with "_$slash$_" and a LastTime subkey that GetSavedServers must
        // skip.
        ASSERT_TRUE(
            reg.OpenKey(QStringLiteral("\\Software\\Kelvaron\\SqlServerList\\other@H_$slash$_I:1433:db"), true));
        reg.WriteString(QStringLiteral("Server"), QStringLiteral("H\\I"));
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kelvaron\\SqlServerList\\LastTime"), true));
        reg.WriteString(QStringLiteral("x"), QStringLiteral("y"));
    }
    QStringList saved;
    o.GetSavedServers(saved);
    // Sorting makes the check independent of the order in which the registry lists subkeys.
    saved.sort();
    EXPECT_EQ(saved, QStringList({QStringLiteral("other@H\\I:1433:db"), QStringLiteral("sa@HOST\\INSTANCE:1433:db")}));
    EXPECT_EQ(o.GetLastServer(), QString());
    o.SetLastServer(QStringLiteral("sa@HOST\\INSTANCE:1433:db"));
    EXPECT_EQ(o.GetLastServer(), QStringLiteral("sa@HOST\\INSTANCE:1433:db"));
    // The last server is a value of the list key itself and is stored with its backslash
    // unescaped.
    EXPECT_EQ(regValue(QStringLiteral("Software\\Kelvaron\\SqlServerList"), QStringLiteral("LastServer")),
              QStringLiteral("sa@HOST\\INSTANCE:1433:db"));
}

// Checks what is stored when the password is not saved, how a hand-made key without flags loads,
// and that the registry store file is private to its owner.
TEST(LogonOption, PasswordStorageRules)
{
    const QString key = QStringLiteral("Software\\Kelvaron\\MysqlList\\u@h:3306:d");
    TMysqlDBLogonOption o;
    o.Port = QStringLiteral("3306");
    o.Password = QStringLiteral("secret");
    // With SavePassword false the Password value is empty, yet PasswordEncrypted is still written
    // as "1" and the flag is stored as "Save Password" with a space.
    o.SavePassword = false;
    o.SaveToRegistry(QStringLiteral("u@h:3306:d"));
    EXPECT_EQ(regValue(key, QStringLiteral("Password")), QString());
    EXPECT_EQ(regValue(key, QStringLiteral("PasswordEncrypted")), QStringLiteral("1"));
    EXPECT_EQ(regValue(key, QStringLiteral("Save Password")), QStringLiteral("0"));
    TMysqlDBLogonOption loaded;
    // The preset "stale" proves that loading clears the password instead of keeping the old one.
    loaded.Password = QStringLiteral("stale");
    loaded.LoadFromRegistry(QStringLiteral("u@h:3306:d"));
    EXPECT_EQ(loaded.Password, QString());
    EXPECT_FALSE(loaded.UseSSH);

    // A hand-made key: clear-text password, no encrypted flag, no UseUnicode.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Kelvaron\\MysqlList\\old"), true));
        reg.WriteString(QStringLiteral("Password"), QStringLiteral("plain"));
        reg.WriteInteger(QStringLiteral("Port"), 3307);
    }
    TMysqlDBLogonOption old;
    old.LoadFromRegistry(QStringLiteral("old"));
    EXPECT_EQ(old.Password, QStringLiteral("plain"));
    EXPECT_EQ(old.UseUnicode, QStringLiteral("0"));
    EXPECT_EQ(old.Port, QStringLiteral("3307"));

    // The store that keeps saved passwords is readable by its owner only.
    const QFileInfo store(TRegistry::StoreFileName());
    ASSERT_TRUE(store.exists());
    EXPECT_EQ(store.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Checks SSH defaults from a hand-written INI section, the description texts, which UseUnicode
// texts count as true, and the connection key of an SSH logon.
TEST(LogonOption, SshAndUnicodeDetails)
{
    const QString file = QDir(testenv::makeTempDir()).filePath(QStringLiteral("t.ilt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Lines end in CRLF and the section has no SSHPort and no Port key, so the load must fall
        // back to SSH port 22 and the MySQL port "3306"; UseUnicode=1 reads as "True".
        f.write("[SourceDB]\r\nUseSSH=1\r\nSSHHost=gate\r\nUseUnicode=1\r\nServer=db\r\n");
    }
    TMysqlDBLogonOption o;
    o.LoadFromIni(file, QStringLiteral("SourceDB"));
    EXPECT_TRUE(o.UseSSH);
    EXPECT_EQ(o.SSHOption()->SSHPort, 22);
    EXPECT_EQ(o.SSHOption()->SSHHost, QStringLiteral("gate"));
    EXPECT_EQ(o.Port, QStringLiteral("3306"));
    // The description prints UseSSH true as "-1" and UseUnicode as its text; DBF also appends its
    // format and prints "0" as held.
    EXPECT_EQ(o.GetDescription(), QStringLiteral("DBType: Mysql, UseSSH: -1, UseUnicode: True"));

    TDBFDBLogonOption dbf;
    dbf.UseUnicode = QStringLiteral("0");
    dbf.DBFFormat = QStringLiteral("dfdBaseIII");
    EXPECT_EQ(dbf.GetDescription(), QStringLiteral("DBType: DBF, UseSSH: 0, UseUnicode: 0, DBFFormat: dfdBaseIII"));

    // UseUnicode texts that save as true.
    for (const auto &[text, expected] : QList<QPair<QString, bool>>{{"True", true},
                                                                    {"TRUE", true},
                                                                    {"true", true},
                                                                    {"2", true},
                                                                    {"-1", true},
                                                                    {"False", false},
                                                                    {"0", false},
                                                                    {"", false},
                                                                    {"yes", false}})
        EXPECT_EQ(TLogonOption::TextToBool(text), expected) << text.toStdString();

    // A saved MySQL logon through SSH is keyed by the SSH host.
    o.Username = QStringLiteral("me");
    o.Database = QStringLiteral("shop");
    EXPECT_EQ(o.GetConnectionKey(nullptr), QStringLiteral("SSH me@gate:3306:shop"));
}

// The prefixed mssql_auth and the unprefixed auth read their texts in opposite ways: "Server"
// means auServer for mssql_auth but auWindows for auth, and the full SQL Server text the reverse.
// Only auServer copies the username and password onto the connection, and no auth item gives
// auWindows.
TEST(LogonOption, SqlServerAuthentication)
{
    // value of mssql_auth / auth, expected connection option, user copied
    const QList<std::tuple<QStringList, QString, bool>> cases = {
        {{"mssql_auth=Server"}, "auServer", true},
        {{"mssql_auth=SQL Server Authentication"}, "auWindows", false},
        {{"auth=SQL Server Authentication"}, "auServer", true},
        {{"auth=Server"}, "auWindows", false},
        {{}, "auWindows", false},
    };
    for (const auto &[auth, option, withUser] : cases) {
        TMsSqlDBLogonOption o;
        // "port=" is empty, so every case must end with the default port 1433 on the connection.
        o.LoadFromParams(QStringList{QStringLiteral("username=sa"), QStringLiteral("password=pw"),
                                     QStringLiteral("server=srv"), QStringLiteral("port=")}
                         + auth);
        TUniConnection conn(QStringLiteral("SQL Server"));
        o.ApplyToConnection(&conn);
        EXPECT_EQ(conn.SpecificOptions().Values(QStringLiteral("Authentication")), option)
            << auth.join(' ').toStdString();
        EXPECT_EQ(conn.Username(), withUser ? QStringLiteral("sa") : QString());
        EXPECT_EQ(conn.Password(), withUser ? QStringLiteral("pw") : QString());
        EXPECT_EQ(conn.Port(), 1433);
    }

    // Windows authentication keeps no credentials in the registry, but the INI keeps the user.
    TMsSqlDBLogonOption win;
    win.Username = QStringLiteral("dom\\me");
    win.Password = QStringLiteral("pw");
    win.SavePassword = true;
    win.Server = QStringLiteral("srv");
    win.Database = QStringLiteral("db");
    win.Authentication = QStringLiteral("Windows Authentication");
    win.SaveToRegistry(QStringLiteral("srv:1433:db"));
    const QString key = QStringLiteral("Software\\Kelvaron\\SqlServerList\\srv:1433:db");
    EXPECT_EQ(regValue(key, QStringLiteral("Username")), QString());
    EXPECT_EQ(regValue(key, QStringLiteral("Password")), QString());
    EXPECT_EQ(regValue(key, QStringLiteral("Save Password")), QStringLiteral("0"));
    EXPECT_EQ(regValue(key, QStringLiteral("Database")), QStringLiteral("db"));
    const QString file = QDir(testenv::makeTempDir()).filePath(QStringLiteral("w.ilt"));
    win.SaveToIni(file, QStringLiteral("SourceDB"));
    EXPECT_EQ(TIniFile(file).ReadString(QStringLiteral("SourceDB"), QStringLiteral("Username"), QString()),
              QStringLiteral("dom\\me"));
}

// Checks the Access driver choice by file extension, the SQLite connection options and empty
// parameter text, and how Oracle fields become the connection's server, Direct and ConnectMode
// options.
TEST(LogonOption, ConnectionSettingsOfTheFileAndOracleTypes)
{
    TAccessDBLogonOption access;
    TUniConnection accessConn(QStringLiteral("Access"));
    // The extension check ignores case: ".ACCDB" and ".accdb" give dvAccdb, while ".mdb" or no
    // extension gives dvAuto; one connection serves all four rows, so each apply overwrites
    // DriverVersion.
    for (const auto &[file, version] : QList<QPair<QString, QString>>{
             {"/d/x.ACCDB", "dvAccdb"}, {"/d/x.accdb", "dvAccdb"}, {"/d/x.mdb", "dvAuto"}, {"/d/x", "dvAuto"}}) {
        access.Database = file;
        access.ApplyToConnection(&accessConn);
        EXPECT_EQ(accessConn.SpecificOptions().Values(QStringLiteral("DriverVersion")), version) << file.toStdString();
        EXPECT_EQ(accessConn.Database(), file);
    }

    TSqliteDBLogonOption sqlite;
    TUniConnection sqliteConn(QStringLiteral("SQLite"));
    sqlite.BeforeConnect(&sqliteConn);
    EXPECT_EQ(sqliteConn.SpecificOptions().Values(QStringLiteral("Direct")), QStringLiteral("True"));
    EXPECT_EQ(sqliteConn.SpecificOptions().Values(QStringLiteral("NativeDate")), QStringLiteral("False"));
    // With nothing loaded, all three SQLite parameters are written with empty quoted values.
    EXPECT_EQ(sqlite.GetParamsText(), QStringLiteral(" sqlite_database=\"\" sqlite_password=\"\" sqlite_unicode=\"\""));

    // Protocol, server, port, database, mode -> connection server, Direct, ConnectMode
    const QList<std::tuple<QString, QString, QString, QString, QString, QString, QString, QString>> oracle = {
        {"OCI Connect", "", "", "dbhost:1521:ORCL", "SYSDBA", "dbhost:1521:ORCL", "True", "cmSysDBA"},
        {"TCP/IP Connect", "dbhost", "1521", "ORCL", "Normal", "dbhost:1521:ORCL", "True", "cmNormal"},
        {"OCI Connect", "dbhost", "1521", "ORCL", "", "ORCL", "", "cmNormal"},
        {"OCI Connect", "", "", "ORCL", "sysoper", "ORCL", "", "cmSysOper"},
    };
    for (const auto &[protocol, server, port, database, mode, connServer, direct, connectMode] : oracle) {
        TOracleDBLogonOption o;
        o.Protocol = protocol;
        o.Server = server;
        o.Port = port;
        o.Database = database;
        o.Mode = mode;
        o.UseUnicode = QStringLiteral("True");
        TUniConnection conn(QStringLiteral("Oracle"));
        o.ApplyToConnection(&conn);
        EXPECT_EQ(conn.Server(), connServer);
        EXPECT_EQ(conn.SpecificOptions().Values(QStringLiteral("Direct")), direct) << connServer.toStdString();
        EXPECT_EQ(conn.SpecificOptions().Values(QStringLiteral("ConnectMode")), connectMode);
        // CharLength is "0" in every row, whatever the protocol.
        EXPECT_EQ(conn.SpecificOptions().Values(QStringLiteral("CharLength")), QStringLiteral("0"));

        TOracleDBLogonOption back;
        // Loading the connection back must give a server text equal to what was applied, so a
        // round trip through the connection keeps the address.
        back.LoadFromConnection(&conn);
        EXPECT_EQ(back.GetServerText(), connServer);
    }
    // One connection for the run: an alias after a direct logon is not direct.
    TOracleDBLogonOption reused;
    TUniConnection reusedConn(QStringLiteral("Oracle"));
    reused.Database = QStringLiteral("h:1521:S");
    reused.ApplyToConnection(&reusedConn);
    reused.Protocol = QStringLiteral("OCI Connect");
    reused.Database = QStringLiteral("ALIAS");
    reused.ApplyToConnection(&reusedConn);
    EXPECT_EQ(reusedConn.Server(), QStringLiteral("ALIAS"));
    EXPECT_FALSE(reusedConn.SpecificOptions().Contains(QStringLiteral("Direct")));

    // A net service alias from the command line reaches the connection as it is.
    TOracleDBLogonOption cmd;
    cmd.LoadFromParams({QStringLiteral("oracle_database=PRODDB"), QStringLiteral("oracle_username=scott")});
    TUniConnection cmdConn(QStringLiteral("Oracle"));
    cmd.ApplyToConnection(&cmdConn);
    EXPECT_EQ(cmdConn.Server(), QStringLiteral("PRODDB"));
}

// Checks that DB2's Standard protocol ignores the port while TCPIP requires a valid one, the
// connection keys of both, and the Server fallback of an old saved logon.
TEST(LogonOption, Db2PortOnlyForTcpip)
{
    TDB2DBLogonOption o;
    // db2_server fills Database and the protocol stays "Standard", so the empty port is never
    // parsed.
    o.LoadFromParams({QStringLiteral("db2_server=SAMPLE"), QStringLiteral("username=u"), QStringLiteral("password=p")});
    TUniConnection conn(QStringLiteral("DB2"));
    // "Standard" has no port: an empty port text is no error.
    EXPECT_NO_THROW(o.ApplyToConnection(&conn));
    EXPECT_EQ(conn.Port(), 0);
    EXPECT_EQ(conn.Database(), QStringLiteral("SAMPLE"));
    // Without TCPIP the key has no host or port: user@database, "u@SAMPLE".
    EXPECT_EQ(o.GetConnectionKey(&conn), QStringLiteral("u@SAMPLE"));

    // Under TCPIP the port text, which holds characters other than digits, must be refused with an
    // EConvertError that quotes it.
    o.Protocol = QStringLiteral("TCPIP");
    o.Hostname = QStringLiteral("dbhost");
    o.Port = QStringLiteral("5OOOO");
    try {
        o.ApplyToConnection(&conn);
        FAIL() << "no error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The port \"5OOOO\" is not a whole number from 1 to 65535."));
    }
    // The same connection now takes port 50000 and host "dbhost", and the key grows to
    // user@host:port:database.
    o.Port = QStringLiteral("50000");
    o.ApplyToConnection(&conn);
    EXPECT_EQ(conn.Port(), 50000);
    EXPECT_EQ(conn.Server(), QStringLiteral("dbhost"));
    EXPECT_EQ(o.GetConnectionKey(&conn), QStringLiteral("u@dbhost:50000:SAMPLE"));

    // A saved logon whose Database is empty takes "Server".
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Kelvaron\\DB2List\\old"), true));
        reg.WriteString(QStringLiteral("Server"), QStringLiteral("SAMPLE"));
    }
    TDB2DBLogonOption saved;
    saved.LoadFromRegistry(QStringLiteral("old"));
    EXPECT_EQ(saved.Database, QStringLiteral("SAMPLE"));
}

// Each row loads parameters and expects Validate's result and exact message; the rows of one type
// add items one at a time, so they also fix the order of its checks, e.g. DB2 asks for Username,
// then Password, then Server.
TEST(LogonOption, ValidationMessages)
{
    const QString dir = testenv::makeTempDir();
    const QString file = QDir(dir).filePath(QStringLiteral("a.db"));
    // Opening write-only creates an empty file that the temporary QFile closes at once; Access and
    // SQLite need it to exist as a file, while DBF needs a directory, so the file is refused for
    // DBF and the directory for SQLite.
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        QString key;
        QStringList params;
        QString message; // empty: valid
    };
    const QList<Case> cases = {
        {"Access", {}, "Please choose Access file."},
        {"Access", {"database=/no/such.mdb"}, "File /no/such.mdb not exists."},
        {"Access", {"database=" + file}, ""},
        {"Sqlite", {}, "Please choose Sqlite file."},
        {"Sqlite", {"database=" + dir}, "File " + dir + " not exists."},
        {"Sqlite", {"database=" + file}, ""},
        {"DBF", {}, "Please choose DBF path."},
        {"DBF", {"dbf_database=" + file}, "Path " + file + " not exists."},
        {"DBF", {"dbf_database=" + dir}, ""},
        {"DB2", {}, "Please enter Username."},
        {"DB2", {"username=u"}, "Please enter Password."},
        {"DB2", {"username=u", "password=p"}, "Please choose/enter Server."},
        {"MsSql", {}, "Please choose Server."},
        {"MsSql", {"server=s"}, "Please choose Database."},
        {"MsSql", {"server=s", "database=d"}, "Please choose Authentication."},
        {"MsSql", {"server=s", "database=d", "mssql_auth=server"}, ""},
        {"Mysql", {"username=u", "password=p"}, "Please enter Server (hostname or ip)."},
        {"Mysql", {"username=u", "password=p", "server=s"}, "Please enter Port."},
        {"Postgres", {"username=u"}, "Please enter Password."},
        {"Postgres", {"username=u", "password=p", "server=s", "port=1"}, ""},
        {"ODBC", {"username=u", "password=p"}, "Please enter Server."},
        {"Oracle", {"username=u", "password=p"}, "Please select or input Database"},
    };
    for (const Case &c : cases) {
        auto o = create(c.key);
        o->LoadFromParams(c.params);
        // Validate must return true exactly when the expected message is empty, and the message
        // must match even when valid, i.e. be empty.
        EXPECT_EQ(o->Validate(), c.message.isEmpty()) << c.key.toStdString() << " " << c.params.join(' ').toStdString();
        EXPECT_EQ(o->ValidationMessage, c.message) << c.key.toStdString();
    }
}

// A port that is not a whole number from 1 to 65535 is refused before any
// connection, naming the text; it never becomes the default port (another
// server may listen there). An empty port is the type's default.
TEST(LogonOption, PortsThatAreNotWholeNumbersAreRefused)
{
    // The four host types share one check: kinds holds the option, a pointer to its Port text and
    // the expected default; DB2 is switched to TCPIP so its port is parsed at all, and its -1
    // skips the default check because it has no default.
    TPostgresDBLogonOption pg;
    TMysqlDBLogonOption my;
    TMsSqlDBLogonOption ms;
    TDB2DBLogonOption db2;
    db2.Protocol = QStringLiteral("TCPIP");
    const struct {
        TDBLogonOption *option;
        QString *port;
        const char *provider;
        int defaultPort;
    } kinds[] = {{&pg, &pg.Port, "PostgreSQL", 5432},
                 {&my, &my.Port, "MySQL", 3306},
                 {&ms, &ms.Port, "SQL Server", 1433},
                 {&db2, &db2.Port, "DB2", -1}};
    // Rejected forms: trailing text, letters, a negative number, zero, an exponent, one past
    // 65535, a plus sign, an inner space and a prefixed form.
    const QStringList bad = {QStringLiteral("55432x"), QStringLiteral("abc"),   QStringLiteral("-1"),
                             QStringLiteral("0"),      QStringLiteral("5.5e4"), QStringLiteral("65536"),
                             QStringLiteral("+80"),    QStringLiteral("1 2"),   QStringLiteral("0x50")};
    for (const auto &k : kinds) {
        TUniConnection conn(QString::fromLatin1(k.provider));
        for (const QString &text : bad) {
            *k.port = text;
            // Port 7 is a marker: after the refusal the connection must still show 7, proving the
            // bad text changed nothing before the error.
            conn.SetPort(7);
            try {
                k.option->ApplyToConnection(&conn);
                ADD_FAILURE() << k.provider << ": port " << text.toStdString() << " was taken";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("The port \"%1\" is not a whole number from 1 to 65535.").arg(text))
                    << k.provider;
            }
            EXPECT_EQ(conn.Port(), 7) << k.provider << " " << text.toStdString();
            // Validate's result is not checked here; it must only return, since an exception
            // escaping it would fail the test.
            k.option->Validate();
        }
        *k.port = QStringLiteral(" 65535 ");
        k.option->ApplyToConnection(&conn);
        EXPECT_EQ(conn.Port(), 65535) << k.provider;
        // An empty port is not refused but gives the type's default, e.g. 5432 for PostgreSQL.
        if (k.defaultPort > 0) {
            k.port->clear();
            k.option->ApplyToConnection(&conn);
            EXPECT_EQ(conn.Port(), k.defaultPort) << k.provider;
        }
    }
    // Oracle names its port in a host:port:SID text, from the fields or given whole.
    TOracleDBLogonOption ora;
    ora.Protocol = QStringLiteral("TCP/IP Connect");
    ora.Server = QStringLiteral("orahost");
    ora.Database = QStringLiteral("XE");
    ora.Port = QStringLiteral("1521x");
    TUniConnection oraConn(QStringLiteral("Oracle"));
    EXPECT_THROW(ora.ApplyToConnection(&oraConn), EConvertError);
    EXPECT_EQ(oraConn.Server(), QString());
    ora.Protocol = QStringLiteral("OCI Connect");
    ora.Database = QStringLiteral("orahost:0:XE");
    EXPECT_THROW(ora.ApplyToConnection(&oraConn), EConvertError);
    ora.Database = QStringLiteral("orahost:1521:XE");
    ora.ApplyToConnection(&oraConn);
    EXPECT_EQ(oraConn.Server(), QStringLiteral("orahost:1521:XE"));

    // The saved form of a host logon is a number: a bad port is not saved.
    pg.Port = QStringLiteral("abc");
    EXPECT_THROW(pg.SaveToRegistry(QStringLiteral("k")), EConvertError);
}

// The batch-file dialog shows the option's own check: a bad port is named there.
TEST(LogonOption, ValidateNamesABadPort)
{
    TPostgresDBLogonOption pg;
    pg.Username = pg.Password = pg.Server = QStringLiteral("x");
    pg.Port = QStringLiteral("55432x");
    EXPECT_FALSE(pg.Validate());
    EXPECT_EQ(pg.ValidationMessage, QStringLiteral("The port \"55432x\" is not a whole number from 1 to 65535."));
    pg.Port = QStringLiteral("55432");
    EXPECT_TRUE(pg.Validate());
}

// The SSH port of a task file's logon section: missing is 22, anything but a
// whole number from 1 to 65535 stops the load, naming the key, section and file.
TEST(LogonOption, SshPortOfATaskFileIsChecked)
{
    const QString file = QDir(testenv::makeTempDir()).filePath(QStringLiteral("ssh.ilt"));
    for (const char *text : {"abc", "0", "70000", "22x"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // WriteOnly truncates, so each pass's file holds only the current SSHPort line.
        f.write(QByteArray("[SourceDB]\r\nUseSSH=1\r\nSSHHost=gate\r\nSSHPort=") + text + "\r\n");
        f.close();
        TMysqlDBLogonOption o;
        try {
            o.LoadFromIni(file, QStringLiteral("SourceDB"));
            ADD_FAILURE() << "SSH port " << text << " was taken";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("The SSH port \"%1\" is not a whole number from 1 to 65535: SSHPort "
                                     "in [SourceDB] of %2.")
                          .arg(QString::fromLatin1(text), file));
        }
    }
}

// A file path as the logon key must come back unchanged from the saved list and the last server,
// and load the database path.
TEST(LogonOption, FilePathKeysListBackUnchanged)
{
    // SQLite and Access logons are keyed by their file path.
    TRegistry().DeleteKey(QStringLiteral("Software\\Kelvaron\\SqliteList"));
    TSqliteDBLogonOption o;
    const QString path = QStringLiteral("/home/me/data/lobs.db");
    o.Database = path;
    o.SaveToRegistry(path);
    o.SetLastServer(path);
    QStringList saved;
    o.GetSavedServers(saved);
    EXPECT_EQ(saved, QStringList{path});
    TSqliteDBLogonOption back;
    back.LoadFromRegistry(back.GetLastServer());
    EXPECT_EQ(back.Database, path);
}

// Checks LoadFromConnection for SQL Server, DB2 and DBF, and that a tunnel leaves the MySQL port
// read from the connection.
TEST(LogonOption, LoadFromConnectionReadsTheSettingsBack)
{
    TUniConnection mssqlConn(QStringLiteral("SQL Server"));
    mssqlConn.SetServer(QStringLiteral("srv"));
    mssqlConn.SetDatabase(QStringLiteral("db"));
    mssqlConn.SetUsername(QStringLiteral("sa"));
    mssqlConn.SpecificOptions().SetValue(QStringLiteral("Authentication"), QStringLiteral("auServer"));
    TMsSqlDBLogonOption mssql;
    mssql.LoadFromConnection(&mssqlConn);
    // With no port on the connection SQL Server loads "1433"; auServer becomes "SQL Server
    // Authentication" and auWindows "Windows Authentication".
    EXPECT_EQ(mssql.Port, QStringLiteral("1433"));
    EXPECT_EQ(mssql.Authentication, QStringLiteral("SQL Server Authentication"));
    EXPECT_EQ(mssql.Username, QStringLiteral("sa"));
    mssqlConn.SpecificOptions().SetValue(QStringLiteral("Authentication"), QStringLiteral("auWindows"));
    mssqlConn.SetPort(1500);
    // A second load onto the same object must overwrite the port and authentication read before.
    mssql.LoadFromConnection(&mssqlConn);
    EXPECT_EQ(mssql.Port, QStringLiteral("1500"));
    EXPECT_EQ(mssql.Authentication, QStringLiteral("Windows Authentication"));

    TUniConnection db2Conn(QStringLiteral("DB2"));
    // DB2 keeps its settings in the server text as semicolon-separated Name=value pairs; loading
    // splits them into Database, Protocol, Hostname and Port.
    db2Conn.SetServer(QStringLiteral("Database=SAMPLE;Protocol=TCPIP;Hostname=dbhost;Port=50001"));
    TDB2DBLogonOption db2;
    db2.LoadFromConnection(&db2Conn);
    EXPECT_EQ(db2.Database, QStringLiteral("SAMPLE"));
    EXPECT_EQ(db2.Protocol, QStringLiteral("TCPIP"));
    EXPECT_EQ(db2.Hostname, QStringLiteral("dbhost"));
    EXPECT_EQ(db2.Port, QStringLiteral("50001"));

    TUniConnection dbfConn(QStringLiteral("DBF"));
    TDBFDBLogonOption dbf;
    dbf.Database = QStringLiteral("/data/dbf");
    dbf.DBFFormat = QStringLiteral("dfFoxPro2");
    dbf.UseUnicode = QStringLiteral("False");
    // ApplyToConnection sets Direct for DBF, and loading back must restore the path, the format
    // and the UseUnicode text "False".
    dbf.ApplyToConnection(&dbfConn);
    EXPECT_EQ(dbfConn.SpecificOptions().Values(QStringLiteral("Direct")), QStringLiteral("True"));
    TDBFDBLogonOption dbfBack;
    dbfBack.LoadFromConnection(&dbfConn);
    EXPECT_EQ(dbfBack.Database, QStringLiteral("/data/dbf"));
    EXPECT_EQ(dbfBack.DBFFormat, QStringLiteral("dfFoxPro2"));
    EXPECT_EQ(dbfBack.UseUnicode, QStringLiteral("False"));

    // Through a tunnel the saved MySQL port is the database's, not the local end.
    TSSHConnection tunnel;
    TUniConnection myConn(QStringLiteral("MySQL"));
    myConn.SetPort(4217);
    TMysqlDBLogonOption my;
    my.LoadFromConnectionAndSSH(&myConn, &tunnel);
    EXPECT_FALSE(my.UseSSH);
    EXPECT_EQ(my.Port, QStringLiteral("4217"));
}

// A task file that flags a password as enciphered must refuse one that is not, naming the key and
// file; the rows cover the main and the SSH password, and hex texts that are not whole blocks as
// well as clear text.
TEST(LogonOption, PlainPasswordsMarkedEncipheredInATaskFileNameTheirKey)
{
    // key written plain, the other key's lines, the key named in the error
    const struct {
        const char *lines;
        const char *key;
    } cases[] = {
        {"PasswordEncrypted=1\r\nPassword=plain-pw\r\n", "Password"},
        {"UseSSH=1\r\nSSHHost=gate\r\nSSHPasswordEncrypted=1\r\nSSHPassword=plain-pw\r\n", "SSHPassword"},
        // Hex digits, but not whole blocks: they deciphered to an empty password.
        {"PasswordEncrypted=1\r\nPassword=abcd\r\n", "Password"},
        {"PasswordEncrypted=1\r\nPassword=0123456789abcdef0\r\n", "Password"},
        {"UseSSH=1\r\nSSHHost=gate\r\nSSHPasswordEncrypted=1\r\nSSHPassword=1234\r\n", "SSHPassword"},
    };
    for (const auto &c : cases) {
        // A new directory per row, so each row's file holds only its own section, which always
        // starts with Server=db.
        const QString file = QDir(testenv::makeTempDir()).filePath(QStringLiteral("t.ilt"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[SourceDB]\r\nServer=db\r\n") + c.lines);
        }
        TMysqlDBLogonOption o;
        try {
            // The error is caught through the base Exception; only the start and the end of the
            // message are fixed, and the part between the parentheses is left unchecked.
            o.LoadFromIni(file, QStringLiteral("SourceDB"));
            ADD_FAILURE() << c.key << ": no error";
        } catch (const Exception &e) {
            const QString key = QString::fromLatin1(c.key);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The %1 of [SourceDB] in \"%2\" is marked %1Encrypted=1 "
                                                              "but is not an enciphered password (")
                                                   .arg(key, file)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("); write %1Encrypted=0 for a plain password.").arg(key)))
                << e.message().toStdString();
        }
    }
}
