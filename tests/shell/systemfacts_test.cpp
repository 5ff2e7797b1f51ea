/*
 * Checks system and version facts: version strings read from files and split into parts,
 * architectures, locale values, office paths kept in the registry, shell command output, listening
 * ports and the user PATH configuration. Most failures come back as placeholder text such as
 * "x.x.x.x", "x86" or an empty string rather than as exceptions. AddToUserPath instead raises
 * EInOutError when it cannot store its config file. AddToUserPath also changes the running
 * process's PATH, so its tests save PATH first and then restore it or check that it is unchanged.
 */
#include "platform/URegistry.h"
#include "shell/UFileUtil.h"
#include "shell/USystemUtil.h"
#include "shell/UVersionUtil.h"
#include "support/TestEnv.h"
#include "support/UnwritableConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

// Each dot-separated part is kept as text, and an empty or missing part becomes "x", except a
// missing build part, which stays empty: "12.34" gives "12", "34", "x" and "".
TEST(VersionUtil, SplitReadsWholeNumbers)
{
    struct Case {
        QString text, major, minor, release, build;
    } cases[] = {
        {QStringLiteral("6.3.1.190110"), QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("1"),
         QStringLiteral("190110")},
        {QStringLiteral("10.2.0.1"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("0"),
         QStringLiteral("1")},
        {QStringLiteral("x.x.x.x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral(".5.6.7"), QStringLiteral("x"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")},
        {QStringLiteral("12.34"), QStringLiteral("12"), QStringLiteral("34"), QStringLiteral("x"), QString()},
    };
    for (const Case &c : cases) {
        QString a, b, r, d;
        SplitVersion(c.text, a, b, r, d);
        EXPECT_EQ(QStringList({a, b, r, d}), QStringList({c.major, c.minor, c.release, c.build}))
            << c.text.toStdString();
    }
}

TEST(VersionUtil, ProgramAndOtherFiles)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString version = GetFileVersionText(self);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    EXPECT_TRUE(version.startsWith(QStringLiteral(QV_VERSION)));
    QString a, b, r, d;
    SplitVersion(version, a, b, r, d);
    EXPECT_EQ(GetMajorMinorVersion(self), a + QLatin1Char('.') + b);
    // The parts are formatted as, for example, "v6.3.1 build 190110".
    EXPECT_EQ(GetFileVersionBuild(self), QStringLiteral("v%1.%2.%3 build %4").arg(a, b, r, d));
    EXPECT_EQ(GetAppVersionText(), version + QStringLiteral(" (") + GetAppArch() + QLatin1Char(')'));

    // /bin/sh carries no version information, so every part is the placeholder "x".
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sh")), QStringLiteral("x.x.x.x"));
    EXPECT_EQ(GetMajorMinorVersion(QStringLiteral("/bin/sh")), QStringLiteral("x.x"));
    // The failure text carries the system error number in parentheses; 2 is the code for a missing
    // file.
    EXPECT_TRUE(GetFileVersionBuild(QStringLiteral("/no/such/file"))
                    .startsWith(QStringLiteral("GetFileVersionInfo failed: (2) ")));
    EXPECT_TRUE(
        GetFileVersionBuild(QStringLiteral("/bin/sh")).startsWith(QStringLiteral("GetFileVersionInfo failed: (")));
}

TEST(SystemUtil, ArchitecturesAndSystemText)
{
    const QString os = GetOSVersionText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.+ \\(Version \\d+\\.\\d+, Build \\d+, (32|64)-bit Edition\\)$"))
                    .match(os)
                    .hasMatch())
        << os.toStdString();
    // The 64-bit answer must agree with the "64" in the system text.
    EXPECT_EQ(IsOS64Bit(), os.contains(QLatin1String("64")));
    EXPECT_EQ(GetOSArch(), IsOS64Bit() ? QStringLiteral("x64") : QStringLiteral("x86"));
    EXPECT_EQ(GetAppArch(), sizeof(void *) == 8 ? QStringLiteral("x64") : QStringLiteral("x86"));

    EXPECT_EQ(GetExeArch(QCoreApplication::applicationFilePath()), GetAppArch());
    // A missing file, an empty name and a file that is not a program all fall back to "x86".
    EXPECT_EQ(GetExeArch(QStringLiteral("/no/such/file")), QStringLiteral("x86"));
    EXPECT_EQ(GetExeArch(QString()), QStringLiteral("x86"));
    const QString text = testenv::makeTempDir(QStringLiteral("arch")) + QStringLiteral("/t.txt");
    SaveTextToFile(QStringLiteral("not a program"), text);
    EXPECT_EQ(GetExeArch(text), QStringLiteral("x86"));

    EXPECT_EQ(GetDecimalSeparator(QLocale(QLocale::German, QLocale::Germany)), QLatin1Char(','));
    EXPECT_EQ(GetDecimalSeparator(QLocale::c()), QLatin1Char('.'));
    EXPECT_EQ(GetSystemLanguage(QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("English (United States)"));
}

TEST(SystemUtil, OfficeValuesAreCreatedEmptyWhenRead)
{
    // With no path stored, each read gives an empty version or "x86", and it creates empty
    // AccessPath and ExcelPath values under a key named after the test binary's base name.
    EXPECT_EQ(GetAccessVersion(), QString());
    EXPECT_EQ(GetExcelVersion(), QString());
    EXPECT_EQ(GetAccessArch(), QStringLiteral("x86"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(
        QStringLiteral("Software\\Kelvaron\\") + GetFileBaseName(QCoreApplication::applicationFilePath()), false));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("AccessPath")));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("ExcelPath")));
    reg.WriteString(QStringLiteral("AccessPath"), QStringLiteral("/no/such/msaccess.exe"));
    // A stored path that does not exist makes the version read fail, and the failure text comes
    // back instead of an exception.
    EXPECT_TRUE(GetAccessVersion().startsWith(QStringLiteral("GetFileVersionInfo failed")));
}

TEST(SystemUtil, RunCommandOutputCollectsBothStreams)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("cmd"));
    // Standard error is collected with standard output. "pwd | grep -c cmd" prints 1 only if the
    // working folder's path contains "cmd", as the folder made for this test should.
    const QString out = RunCommandOutput(QStringLiteral("echo out; echo err 1>&2; pwd | grep -c cmd"), dir);
    EXPECT_TRUE(out.contains(QStringLiteral("out\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("err\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("1\n"))); // ran in the given folder
    // More than one pipe buffer comes through whole.
    EXPECT_EQ(RunCommandOutput(QStringLiteral("head -c 200000 /dev/zero | tr '\\0' a"), dir).size(), 200000);
    // A missing working folder gives an empty result.
    EXPECT_EQ(RunCommandOutput(QStringLiteral("echo x"), dir + QStringLiteral("/missing")), QString());
}

TEST(SystemUtil, IsPortListeningMatchesThePortExactly)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const int port = server.serverPort();
    EXPECT_TRUE(IsPortListening(port));
    // A port number that is only a part of the listening one is not listening.
    const int part = port / 10;
    QTcpServer probe;
    // The prefix is checked only if it could be bound, which shows nothing listens there.
    if (probe.listen(QHostAddress::LocalHost, quint16(part))) {
        probe.close();
        EXPECT_FALSE(IsPortListening(part));
    }
    server.close();
    EXPECT_FALSE(IsPortListening(port));
}

namespace {
// Returns the EInOutError message, or a marker if nothing was thrown; any other exception
// propagates.
QString inOutErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EInOutError &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}
}

TEST(SystemUtil, AddToUserPathThatCannotBeStoredRaises)
{
    const QString folder = testenv::makeTempDir(QStringLiteral("db2")) + QStringLiteral("/bin");
    const QByteArray before = qgetenv("PATH");
    testenv::UnwritableConfigHome config;
    const QString dir = config.home() + QStringLiteral("/environment.d");
    // The environment.d folder cannot be created under the unwritable config home, and the message
    // names both the file and the folder.
    EXPECT_EQ(inOutErrorOf([&] { AddToUserPath(folder); }),
              QStringLiteral("Unable to write to ") + dir
                  + QStringLiteral("/60-quorvane-path.conf: cannot create the folder ") + dir);
    // Nothing was stored, so the process does not pretend otherwise.
    EXPECT_EQ(qgetenv("PATH"), before);
}

TEST(SystemUtil, AddToUserPathOnAFullDiskKeepsTheFile)
{
    testenv::SmallDiskConfigHome disk;
    // The test needs a small file system it can fill; without one it is skipped.
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system for this test: " << disk.reason().toStdString();
    const QString folder = testenv::makeTempDir(QStringLiteral("db2")) + QStringLiteral("/bin");
    const QByteArray before = qgetenv("PATH");
    const QString file = disk.home() + QStringLiteral("/environment.d/60-quorvane-path.conf");
    AddToUserPath(folder);
    disk.fill();
    // Small enough to sit in a write buffer until the file closes.
    EXPECT_EQ(inOutErrorOf([&] { AddToUserPath(folder + QStringLiteral("/more")); }),
              QStringLiteral("Unable to write to ") + file + QStringLiteral(": No space left on device"));
    // Replaced whole or not at all: the folders listed before are still there.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), QStringLiteral("PATH=${PATH}:") + folder + QLatin1Char('\n'));
    // The first AddToUserPath call also changed the process PATH, so it is restored here.
    qputenv("PATH", before);
}

TEST(SystemUtil, AddToUserPathOnce)
{
    const QString folder = testenv::makeTempDir(QStringLiteral("db2")) + QStringLiteral("/bin");
    const QByteArray before = qgetenv("PATH");
    AddToUserPath(folder);
    // The second call finds the folder already listed, and writes nothing more.
    AddToUserPath(folder);
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/environment.d/60-quorvane-path.conf");
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString line = QString::fromLocal8Bit(f.readAll());
    // The file holds a single line that appends each folder to the inherited PATH.
    EXPECT_EQ(line, QStringLiteral("PATH=${PATH}:") + folder + QLatin1Char('\n'));
    // The process keeps its own path and gains the folder once.
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(before)));
    EXPECT_EQ(path.split(QLatin1Char(':')).count(folder), 1);
    qputenv("PATH", before);

    // A folder whose path is part of one already listed is still added, once.
    const QString longer = folder + QStringLiteral("/sub");
    // shorter is a prefix of folder, and longer has folder as its prefix. Both are added because
    // entries are compared whole, not as parts of other entries.
    const QString shorter = folder.left(folder.size() - 1);
    AddToUserPath(longer);
    AddToUserPath(shorter);
    AddToUserPath(shorter);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Entries keep the order in which they were added, and the repeated shorter is written once.
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()),
              QStringLiteral("PATH=${PATH}:") + folder + QLatin1Char(':') + longer + QLatin1Char(':') + shorter
                  + QLatin1Char('\n'));
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':')).count(shorter), 1);
    qputenv("PATH", before);
}
