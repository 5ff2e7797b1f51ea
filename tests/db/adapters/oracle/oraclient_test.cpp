// Oracle client discovery and the tnsnames.ora alias list.
#include "db/adapters/oracle/UGetOCIAliases.h"
#include "db/adapters/oracle/UOraUtil.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

namespace {

using testenv::writeFile;

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    // Saves a variable's earlier state only the first time its name is set, so several sets in one
    // test still restore the value from before the test. A null QString unsets the variable rather
    // than setting it to an empty value.
    void set(const char *name, const QString &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name,
                           qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // Puts each saved variable back. One that existed before gets its old bytes again, and one
    // that did not exist is unset.
    ~EnvGuard()
    {
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
            if (it.value())
                qputenv(it.key(), *it.value());
            else
                qunsetenv(it.key());
        }
    }

private:
    QMap<const char *, std::optional<QByteArray>> m_saved;
};

// Stands in for the registry with a plain list of subkeys, each holding a name-to-value map.
// SubKeys reports them in list order, so a test decides which subkey comes first or last.
class FakeOracleKeys : public TOracleRegistryView {
public:
    QList<QPair<QString, QMap<QString, QString>>> keys;
    // Takes the value from the first subkey whose name matches. An unknown subkey or an unknown
    // value name gives a null QString.
    QString Value(const QString &key, const QString &name) const override
    {
        for (const auto &k : keys)
            if (k.first == key)
                return k.second.value(name);
        return QString();
    }
    QStringList SubKeys() const override
    {
        QStringList names;
        for (const auto &k : keys)
            names << k.first;
        return names;
    }
};

}

TEST(TnsNames, AliasesOfRealWorldLayouts)
{
    struct Case {
        const char *name;
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"plain entry", "ORCL = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521)))", {"ORCL"}},
        {"default domain dropped, other domains kept",
         "ORCL.WORLD = (DESCRIPTION=(ADDRESS=(HOST=a)))\n"
         "SALES.EXAMPLE.COM = (DESCRIPTION=(ADDRESS=(HOST=b)))\n",
         {"ORCL", "SALES.EXAMPLE.COM"}},
        {"hyphen and underscore names",
         "MY-DB = (DESCRIPTION=(ADDRESS=(HOST=x)))\nHR_PROD=(DESCRIPTION=())",
         {"MY-DB", "HR_PROD"}},
        {"comments, also indented and after values",
         "# tnsnames.ora Network Configuration File\n"
         "   # indented comment ALIAS_IN_COMMENT = (x)\n"
         "ORCL = # trailing comment NOT_THIS = (\n"
         "  (DESCRIPTION =\n"
         "    # inner comment with ) parenthesis\n"
         "    (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))\n"
         "    (CONNECT_DATA = (SERVICE_NAME = orcl))\n"
         "  )\n"
         "\n"
         "TEST =\n"
         "  (DESCRIPTION = (ADDRESS_LIST = (ADDRESS = (HOST = t1))(ADDRESS = (HOST = t2)))\n"
         "    (CONNECT_DATA = (SID = test)))\n",
         {"ORCL", "TEST"}},
        {"nested parentheses never list inner names",
         "A = (DESCRIPTION = (FAILOVER = on)(ADDRESS_LIST = (LOAD_BALANCE = off)"
         "(ADDRESS = (HOST = h1)) (ADDRESS = (HOST = h2)))(CONNECT_DATA = (SERVICE_NAME = s)"
         "(FAILOVER_MODE = (TYPE = select)(METHOD = basic))))\nB = (DESCRIPTION=)",
         {"A", "B"}},
        {"several aliases before one equals sign",
         "PROD, PROD_RO, REPORTS.WORLD = (DESCRIPTION=(ADDRESS=(HOST=p)))\nDEV=(DESCRIPTION=)",
         {"PROD", "PROD_RO", "REPORTS", "DEV"}},
        {"lower case and CR LF line ends",
         "orcl =\r\n (DESCRIPTION =\r\n (ADDRESS=(HOST=a)))\r\nx2=\r\n(DESCRIPTION=)\r\n",
         {"orcl", "x2"}},
        {"an alias listed twice comes once", "ORCL = (D=)\norcl.world = (D=)\n", {"ORCL"}},
        {"quoted values with parentheses",
         "Q1 = (DESCRIPTION=(CONNECT_DATA=(SERVICE_NAME=\"a)b\")))\nQ2=(D=)",
         {"Q1", "Q2"}},
        {"a bare value does not run into the next alias",
         "NAMES.DEFAULT_DOMAIN = world\nORCL = (D=)",
         {"NAMES.DEFAULT_DOMAIN", "ORCL"}},
        {"empty and comment-only files", "# nothing here\n\n", {}},
        {"unbalanced file keeps what came before",
         "GOOD = (D=)\nBROKEN = (DESCRIPTION = (ADDRESS = \nLOST = (D=)",
         {"GOOD", "BROKEN"}},
    };
    for (const Case &c : cases) {
        // All cases share one EXPECT, so the trace adds the case name to any failure.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseTnsNamesText(QString::fromUtf8(c.text)), c.expected);
    }
}

// main.ora includes an absolute file, a quoted file found relative to main.ora's folder, and a
// missing file, while shared.ora includes main.ora back. The expected list shows included aliases
// spliced in where their IFILE line stands. It also shows that the missing file is skipped, that
// the include loop does not repeat MAIN1 or MAIN2, and that IFILE is never listed as an alias.
TEST(TnsNames, IfileLinesIncludeOtherFilesAndAreNotAliases)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("tns"));
    writeFile(dir + "/main.ora",
              "MAIN1 = (DESCRIPTION=(ADDRESS=(HOST=a)))\n"
              "IFILE = "
                  + (dir + "/abs/shared.ora").toUtf8()
                  + "\n"
                    "ifile=\"sub/relative.ora\" # relative to this file\n"
                    "IFILE = missing.ora\n"
                    "MAIN2 = (DESCRIPTION=)\n");
    writeFile(dir + "/abs/shared.ora", "SHARED1 = (D=)\nIFILE = " + (dir + "/main.ora").toUtf8() + "\n");
    writeFile(dir + "/sub/relative.ora", "REL1, REL2 = (D=)\n");
    EXPECT_EQ(ParseTnsNamesFile(dir + "/main.ora"), (QStringList{"MAIN1", "SHARED1", "REL1", "REL2", "MAIN2"}));
}

TEST(OraUtil, TnsNamesFileIsFoundThroughTnsAdminThenTheHome)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("orahome"));
    const QString home = dir + "/home";
    const QString admin = dir + "/admin";
    // The guard restores ORACLE_HOME and TNS_ADMIN when the test ends, so the unset values and
    // temporary paths here do not reach other tests.
    EnvGuard env;
    env.set("ORACLE_HOME", QString());
    env.set("TNS_ADMIN", QString());

    // With no client found, GetOCIAliases leaves the caller's list untouched instead of clearing
    // it.
    QStringList list{"kept"};
    GetOCIAliases(list);
    EXPECT_EQ(list, QStringList{"kept"}) << "no client: the list stays";
    EXPECT_EQ(GetTnsNamesPath(), QString());
    EXPECT_FALSE(IsSqlLoaderInstalled());

    // A home without any tnsnames.ora empties the list.
    env.set("ORACLE_HOME", home);
    QDir().mkpath(home);
    GetOCIAliases(list);
    EXPECT_TRUE(list.isEmpty());

    // Under the home, network/admin/tnsnames.ora is preferred once it exists, and net80/admin is
    // used only while it is the only one present.
    writeFile(home + "/net80/admin/tnsnames.ora", "OLD80 = (D=)\n");
    EXPECT_EQ(GetTnsNamesPath(), home + "/net80/admin/tnsnames.ora");
    writeFile(home + "/network/admin/tnsnames.ora", "HOMEALIAS = (D=)\n");
    EXPECT_EQ(GetTnsNamesPath(), home + "/network/admin/tnsnames.ora");

    // TNS_ADMIN without the file falls back to the home's file.
    env.set("TNS_ADMIN", admin + "/");
    QDir().mkpath(admin);
    EXPECT_EQ(GetTnsNamesPath(), home + "/network/admin/tnsnames.ora");
    writeFile(admin + "/tnsnames.ora", "ADMINALIAS = (D=)\n");
    EXPECT_EQ(GetTnsNamesPath(), admin + "/tnsnames.ora");
    GetOCIAliases(list);
    EXPECT_EQ(list, QStringList{"ADMINALIAS"});

    // An Instant Client set-up names only TNS_ADMIN.
    env.set("ORACLE_HOME", QString());
    // Clearing the list first shows that the aliases come from TNS_ADMIN alone and are not left
    // over from the earlier call.
    list.clear();
    GetOCIAliases(list);
    EXPECT_EQ(list, QStringList{"ADMINALIAS"});

    env.set("ORACLE_HOME", home);
    // SQL*Loader counts as installed only when a bin/sqlldr file exists under ORACLE_HOME.
    EXPECT_FALSE(IsSqlLoaderInstalled());
    writeFile(home + "/bin/sqlldr", "#!/bin/sh\n");
    EXPECT_TRUE(IsSqlLoaderInstalled());
}

// ReadOracleHomeValueFrom checks HOME0 first when it carries the name, and otherwise takes the
// later KEY_ subkey that carries it.
TEST(OraUtil, HomeValueFromRegistryKeys)
{
    FakeOracleKeys keys;
    EXPECT_EQ(ReadOracleHomeValueFrom(keys, "ORACLE_HOME"), QString());

    keys.keys = {{"KEY_OraClient11g_home1", {{"ORACLE_HOME", "C:\\ora11"}}},
                 {"KEY_OraDB12Home1", {{"ORACLE_HOME", "C:\\ora12"}}},
                 {"HOME0", {}}};
    EXPECT_EQ(ReadOracleHomeValueFrom(keys, "ORACLE_HOME"), "C:\\ora12") << "the later KEY_ subkey";

    keys.keys.last().second.insert("ORACLE_HOME", "C:\\home0");
    EXPECT_EQ(ReadOracleHomeValueFrom(keys, "ORACLE_HOME"), "C:\\home0") << "HOME0 wins over KEY_ subkeys";

    // With neither HOME0 nor KEY_ subkeys, the first subkey in order that carries the name gives
    // the value. A name that no subkey carries gives an empty string.
    keys.keys = {
        {"ODP.NET", {}}, {"ORACLE_X", {{"ORACLE_HOME", "C:\\second"}}}, {"ORACLE_Y", {{"ORACLE_HOME", "C:\\third"}}}};
    EXPECT_EQ(ReadOracleHomeValueFrom(keys, "ORACLE_HOME"), "C:\\second");
    EXPECT_EQ(ReadOracleHomeValueFrom(keys, "TNS_ADMIN"), QString());
}

// JoinPath adds a slash only when the folder lacks one, and it leaves the file name alone for an
// empty folder. TrimQuotedName trims blanks, removes one enclosing pair of double quotes and turns
// doubled quotes inside into single ones. A name with an opening quote but no closing quote comes
// back as given.
TEST(OraUtil, JoinPathAndTrimQuotedName)
{
    EXPECT_EQ(JoinPath("/opt/tns/", "tnsnames.ora"), "/opt/tns/tnsnames.ora");
    EXPECT_EQ(JoinPath("/opt/tns", "tnsnames.ora"), "/opt/tns/tnsnames.ora");
    EXPECT_EQ(JoinPath("", "tnsnames.ora"), "tnsnames.ora");

    EXPECT_EQ(TrimQuotedName("  scott "), "scott");
    EXPECT_EQ(TrimQuotedName(" \"My Table\" "), "My Table");
    EXPECT_EQ(TrimQuotedName("\"say \"\"hi\"\"\""), "say \"hi\"");
    EXPECT_EQ(TrimQuotedName("\"unclosed"), "\"unclosed");
    EXPECT_EQ(TrimQuotedName(""), "");
}
