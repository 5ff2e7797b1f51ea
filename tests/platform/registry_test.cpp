/*
 * Tests a hierarchical key/value store and the helpers over it: TRegistry, the ReadRegString and
 * WriteRegString functions, TMruList, and helpers for name=value string lists. The store's keys
 * all live in one shared file, so each test works under its own unique key. The tests cover
 * case-insensitive lookups that keep the first spelling, typed values and their errors, the store
 * file's access rights, and how each kind of write reports a store it cannot write. They also
 * check that a full disk leaves the file unchanged. Two tests move the store file aside or
 * redirect it, so the real store must be put back afterwards.
 */
#include "platform/UMruList.h"
#include "platform/URegistry.h"
#include "platform/UStrings.h"
#include "shell/URegistryUtil.h"
#include "support/TestEnv.h"
#include "support/UnwritableConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Appends a name from testenv::uniqueName to a fixed root, so tests never read each other's values
// in the shared store.
QString uniqueKey()
{
    return QStringLiteral("Software\\Kelvaron\\Test\\") + testenv::uniqueName(QStringLiteral("k"));
}
}

// Shows that a read has a side effect: before ReadRegString the key cannot be opened, and
// afterwards it exists and holds an empty value.
TEST(Registry, ReadingAMissingValueCreatesItEmpty)
{
    const QString key = uniqueKey();
    {
        TRegistry reg;
        // Passing false means the key is not created, so this proves the key is absent before the
        // read.
        EXPECT_FALSE(reg.OpenKey(key, false));
    }
    EXPECT_EQ(ReadRegString(key, QStringLiteral("CheckUpdateDate")), QString());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("CheckUpdateDate")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("CheckUpdateDate")), QString());

    WriteRegString(key, QStringLiteral("CheckUpdateDate"), QStringLiteral("20190110"));
    // The value was written as "CheckUpdateDate", so both of these lookups show that value names
    // match in any letter case.
    EXPECT_EQ(ReadRegString(key, QStringLiteral("checkupdatedate")), QStringLiteral("20190110"));
    EXPECT_EQ(ReadUserRegString(key, QStringLiteral("CHECKUPDATEDATE")), QStringLiteral("20190110"));
}

TEST(Registry, KeyPathsCompareCaseInsensitivelyAndKeepTheirSpelling)
{
    const QString name = testenv::uniqueName(QStringLiteral("case"));
    WriteRegString(QStringLiteral("Software\\Kelvaron\\") + name, QStringLiteral("tempfolder"),
                   QStringLiteral("/tmp/a"));
    EXPECT_EQ(ReadRegString(QStringLiteral("Software\\kelvaron\\") + name.toUpper(), QStringLiteral("TempFolder")),
              QStringLiteral("/tmp/a"));
    TRegistry reg;
    // A leading backslash and an all-capitals path still open the key that was written with other
    // capitals.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\KELVARON"), false));
    QStringList keys;
    reg.GetKeyNames(keys);
    EXPECT_TRUE(keys.contains(name)) << keys.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(keys.contains(name.toUpper()));
    // A name without a leading backslash is opened relative to the open key, and CurrentPath
    // reports the stored spelling.
    ASSERT_TRUE(reg.OpenKey(name.toLower(), false));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Kelvaron\\") + name);
    QStringList values;
    reg.GetValueNames(values);
    // The read through "TempFolder" found the existing value and did not add a second one.
    EXPECT_EQ(values, QStringList{QStringLiteral("tempfolder")});
}

// Subkey names may contain characters that look like path or URL syntax. A key that holds no
// values must still be listed.
TEST(Registry, SubkeyNamesWithSeparatorsAndEmptyKeys)
{
    const QString type = uniqueKey() + QStringLiteral("\\SqlServerList");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(type, true));
    // Saved-logon names hold "//", "%", "@" and ":"; an empty key must still be listed.
    const QStringList names{QStringLiteral("sa@HOST//INSTANCE:1433:db"), QStringLiteral("u%20x@h:1:d"),
                            QStringLiteral("LastTime")};
    for (const QString &n : names) {
        TRegistry sub;
        // Opening with create is enough to make each subkey; none of them gets a value.
        ASSERT_TRUE(sub.OpenKey(type + QLatin1Char('\\') + n, true));
    }
    reg.WriteString(QStringLiteral("LastServer"), QStringLiteral("sa@HOST\\INSTANCE:1433:db"));
    QStringList listed;
    reg.GetKeyNames(listed);
    // The listing is compared as a set because its order is not part of the contract. The
    // LastServer value must not show up as a key.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(names.begin(), names.end()));
    EXPECT_EQ(reg.ReadString(QStringLiteral("LastServer")), QStringLiteral("sa@HOST\\INSTANCE:1433:db"));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("LASTTIME")));
    // DeleteKey matches names in any letter case, like KeyExists.
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("lasttime")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("LastTime")));
}

TEST(Registry, IntegersBooleansAndReadErrors)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(uniqueKey(), true));
    reg.WriteInteger(QStringLiteral("SSHPort"), 2222);
    reg.WriteBool(QStringLiteral("UseSSH"), true);
    reg.WriteBool(QStringLiteral("Save Password"), false);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("sshport")), 2222);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("USESSH")));
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("Save Password")));
    try {
        reg.ReadInteger(QStringLiteral("SSHSavePassword"));
        ADD_FAILURE();
    } catch (const ERegistryException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid data type for 'SSHSavePassword'"));
    }
    EXPECT_EQ(reg.ReadString(QStringLiteral("missing")), QString());
    // DeleteValue returns true when it removes a value, and it matches the name in any letter
    // case.
    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("sshPORT")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("SSHPort")));
}

// The store may hold passwords, so after a write its file must have no group or other read or
// write bits.
TEST(Registry, StoreFileIsOwnerOnly)
{
    WriteRegString(uniqueKey(), QStringLiteral("Password"), QStringLiteral("ABCDEF"));
    const QFileInfo info(TRegistry::StoreFileName());
    ASSERT_TRUE(info.exists());
    EXPECT_TRUE(info.filePath().endsWith(QStringLiteral("/Kelvaron/registry.ini")));
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(info.permissions() & others);
}

TEST(Registry, AStoreThatCannotBeWrittenRaises)
{
    // A directory where the store's file belongs: even root cannot write it.
    const QString store = TRegistry::StoreFileName();
    // Any existing store is renamed aside, and hadStore records whether there is a file to put
    // back once the folder is removed.
    const QString aside = store + QStringLiteral(".aside");
    QFile::remove(aside);
    const bool hadStore = QFile::exists(store) && QFile::rename(store, aside);
    // A folder at the store's path makes the write fail even for root, which file permissions
    // alone would not do.
    ASSERT_TRUE(QDir().mkpath(store));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(uniqueKey(), true));
        reg.WriteString(QStringLiteral("Password"), QStringLiteral("ABCDEF"));
        try {
            // Flush raises the error with the file name and the reason "it is a folder".
            reg.Flush();
            ADD_FAILURE() << "an unwritable store was reported as written";
        } catch (const ERegistryException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to write to ") + store + QStringLiteral(": it is a folder"));
        }
    }
    ASSERT_TRUE(QDir(store).removeRecursively());
    if (hadStore) {
        ASSERT_TRUE(QFile::rename(aside, store));
    }
}

namespace {
// Warnings the process writes while the object lives.
struct WarningCatcher {
    // The list is a function-local static so the capture-less lambda passed to
    // qInstallMessageHandler can reach it.
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
    // Installs the collecting handler, keeps the previous one for the destructor, and empties the
    // list left by any earlier catcher.
    WarningCatcher()
        : previous(
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines().append(m); }))
    {
        lines().clear();
    }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
};

// Returns the ERegistryException message, or a marker when nothing is raised. Exceptions of other
// types pass through to the caller.
QString raisedBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ERegistryException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}
}

// Each odd line is appended after a good write, and later writes must neither raise nor lose the
// old value.
TEST(Registry, AStoreWithALineItCannotReadIsStillWritten)
{
    // Hand edits: a line without "=", a section header without its "]".
    for (const QByteArray &odd : {QByteArray("a line without an equals sign"), QByteArray("[Half")}) {
        const QString store = TRegistry::StoreFileName();
        const QString key = uniqueKey();
        WriteRegString(key, QStringLiteral("Kept"), QStringLiteral("old"));
        {
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::Append));
            // The leading CRLF puts the odd text on a line of its own even if the file does not
            // end with a line break.
            f.write("\r\n" + odd + "\r\n");
        }
        EXPECT_EQ(raisedBy([&] { WriteRegString(key, QStringLiteral("New"), QStringLiteral("value")); }),
                  QStringLiteral("<nothing raised>"))
            << odd.constData();
        EXPECT_EQ(ReadRegString(key, QStringLiteral("New")), QStringLiteral("value"));
        EXPECT_EQ(ReadRegString(key, QStringLiteral("Kept")), QStringLiteral("old"));
    }
}

TEST(Registry, EveryWriterHearsThatTheStoreCannotBeWritten)
{
    testenv::UnwritableConfigHome config;
    const QString store = TRegistry::StoreFileName();
    // UnwritableConfigHome moves the store under a home where the store's folder cannot be made,
    // and the expected message names that folder.
    ASSERT_EQ(store, config.home() + QStringLiteral("/Kelvaron/registry.ini"));
    const QString expected = QStringLiteral("Unable to write to ") + store
        + QStringLiteral(": cannot create the folder ") + config.home() + QStringLiteral("/Kelvaron");
    const QString key = uniqueKey();
    // The list is built before the WarningCatcher exists, so only messages from the writes below
    // are caught.
    TMruList list(key + QStringLiteral("\\ImportLobTasks"));
    struct Case {
        const char *what;
        std::function<void()> write;
    } cases[] = {
        {"WriteRegString", [&] { WriteRegString(key, QStringLiteral("font"), QStringLiteral("Mono,10")); }},
        {"recent list entry", [&] { list.AddString(QStringLiteral("/tasks/a.ilt")); }},
        {"recent list cleared", [&] { list.Clear(); }},
        {"TRegistry::CloseKey",
         [&] {
             TRegistry reg;
             reg.OpenKey(key, true);
             reg.WriteInteger(QStringLiteral("n"), 1);
             // CloseKey must raise itself, so a failed write is not left for a destructor to log.
             reg.CloseKey();
         }},
    };
    WarningCatcher warnings;
    for (const Case &c : cases)
        EXPECT_EQ(raisedBy(c.write), expected) << c.what;
    // Each writer flushed for itself: nothing was left for a destructor to log.
    EXPECT_TRUE(WarningCatcher::lines().isEmpty()) << WarningCatcher::lines().join('\n').toStdString();

    // A read still answers; the empty value it leaves behind cannot be stored
    // and only that is logged, by the store, naming the file.
    EXPECT_EQ(ReadRegString(key, QStringLiteral("CheckUpdateDate")), QString());
    // The read still returns empty, but storing its new empty value fails. Exactly one warning is
    // logged, with the same text that the writers raised.
    EXPECT_EQ(WarningCatcher::lines(), QStringList{expected});
}

TEST(Registry, AFullDiskKeepsTheStoreAsItWas)
{
    // Also with a line the store cannot read, whose status the failure must not hide behind.
    for (const QByteArray &odd : {QByteArray(), QByteArray("a line without an equals sign\r\n")}) {
        testenv::SmallDiskConfigHome disk;
        // The test skips when testenv cannot mount a small file system.
        if (!disk.mounted())
            GTEST_SKIP() << "no small file system for this test: " << disk.reason().toStdString();
        const QString store = TRegistry::StoreFileName();
        const QString key = QStringLiteral("Software\\Kelvaron\\Quorvane");
        WriteRegString(key, QStringLiteral("font"), QStringLiteral("Mono,10"));
        // A missing or unreadable file gives a marker, which can never equal the content saved
        // before.
        const auto content = [&store] {
            QFile f(store);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        };
        if (!odd.isEmpty()) {
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(odd);
        }
        const QByteArray before = content();
        ASSERT_TRUE(before.contains("Mono,10"));
        disk.fill();
        // A value small enough to sit in a write buffer until the file closes, and a large one.
        for (const QString &value : {QStringLiteral("Sans,12"), QString(16384, u'y')}) {
            const QString message = raisedBy([&] { WriteRegString(key, QStringLiteral("font"), value); });
            EXPECT_EQ(message,
                      QStringLiteral("Unable to write to ") + store + QStringLiteral(": No space left on device"))
                << odd.constData();
            EXPECT_EQ(content(), before);
        }
    }
}

TEST(MruList, KeepsTenMostRecentSharedThroughTheStore)
{
    const QString key = uniqueKey() + QStringLiteral("\\ImportLobTasks");
    TMruList list(key);
    // After twelve adds only ten stay, newest first: t12 down to t3, with t1 and t2 dropped.
    for (int i = 1; i <= 12; ++i)
        list.AddString(QStringLiteral("/tasks/t%1.ilt").arg(i));
    QStringList items = list.Items();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), QStringLiteral("/tasks/t12.ilt"));
    EXPECT_EQ(items.last(), QStringLiteral("/tasks/t3.ilt"));

    // Re-adding an entry (any letter case) moves it to the top without a duplicate.
    TMruList other(key);
    // The upper-case path matches the existing t5, so it moves to the top and t12 drops to second
    // place; the count stays 10.
    other.AddString(QStringLiteral("/TASKS/t5.ilt"));
    items = list.Items();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first().toLower(), QStringLiteral("/tasks/t5.ilt"));
    EXPECT_EQ(items.filter(QStringLiteral("/tasks/t5.ilt"), Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(items.at(1), QStringLiteral("/tasks/t12.ilt"));

    // DeleteString returns true when the entry was present, leaving nine entries.
    EXPECT_TRUE(list.DeleteString(QStringLiteral("/tasks/t12.ilt")));
    EXPECT_EQ(list.Count(), 9);
    EXPECT_FALSE(list.Items().contains(QStringLiteral("/tasks/t12.ilt")));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(Strings, NameValueLines)
{
    QStringList lines{QStringLiteral("Server=db1"), QStringLiteral("novalue"), QStringLiteral("Port=5432"),
                      QStringLiteral("where=a=b")};
    EXPECT_EQ(StringsValue(lines, QStringLiteral("SERVER")), QStringLiteral("db1"));
    // Only the first '=' splits a line, so the value keeps any later '=' signs.
    EXPECT_EQ(StringsValue(lines, QStringLiteral("where")), QStringLiteral("a=b"));
    // A line without '=' has no value.
    EXPECT_EQ(StringsValue(lines, QStringLiteral("novalue")), QString());
    EXPECT_EQ(StringsIndexOfName(lines, QStringLiteral("port")), 2);
    SetStringsValue(lines, QStringLiteral("PORT"), QStringLiteral("6543"));
    // The whole line is rewritten, so the name takes the caller's new spelling.
    EXPECT_EQ(lines.at(2), QStringLiteral("PORT=6543"));
    // A name not in the list is appended as a new line.
    SetStringsValue(lines, QStringLiteral("user"), QStringLiteral("sa"));
    EXPECT_EQ(lines.last(), QStringLiteral("user=sa"));
    // An empty value removes the line instead of leaving "server=".
    SetStringsValue(lines, QStringLiteral("server"), QString());
    EXPECT_EQ(StringsIndexOfName(lines, QStringLiteral("Server")), -1);
    // The remaining lines are novalue, PORT=6543, where=a=b and user=sa. The line without '='
    // gives an empty name.
    EXPECT_EQ(StringsNames(lines),
              (QStringList{QString(), QStringLiteral("PORT"), QStringLiteral("where"), QStringLiteral("user")}));
}

// CR, LF and CRLF each end a line, and a final terminator adds no empty line. "\n\r\n\r" therefore
// gives three empty lines, and "\n\r" is two breaks rather than one pair.
TEST(Strings, SplitTextLines)
{
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\nc\rd"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("\n\r\n\r"), {QString(), QString(), QString()}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral(" x \t\r\n"), {QStringLiteral(" x \t")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text.toStdString();
}

TEST(Registry, ValuesRoundTripExactly)
{
    const QString key = uniqueKey();
    // Each of these values holds commas, padding, quotes, a leading '@', backslashes, line breaks,
    // separators, characters outside ASCII, an empty string or '%' escapes. Every one must come
    // back unchanged.
    const QStringList values{QStringLiteral("a, b, c"),
                             QStringLiteral("  padded  "),
                             QStringLiteral("\"quoted\""),
                             QStringLiteral("@Invalid()"),
                             QStringLiteral("@Variant(abc)"),
                             QStringLiteral("C:\\data\\lob\\"),
                             QStringLiteral("two\r\nlines"),
                             QStringLiteral("semi;colon=eq#hash"),
                             QStringLiteral("\u00e9\u4e2d\U0001F600"),
                             QString(),
                             QStringLiteral("%41%")};
    for (int i = 0; i < values.size(); ++i)
        WriteRegString(key, QStringLiteral("v%1").arg(i), values.at(i));
    // The names are read back with a capital V, so this also checks case-insensitive value names.
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(ReadRegString(key, QStringLiteral("V%1").arg(i)), values.at(i)) << i;
    // Value names with separators and markers of the store itself.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    // Value names may contain path separators, '%' markers, or be empty.
    for (const QString &name :
         {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("%k"), QStringLiteral("%d"), QString()}) {
        reg.WriteString(name, QStringLiteral("value of ") + name);
        EXPECT_EQ(reg.ReadString(name), QStringLiteral("value of ") + name) << name.toStdString();
    }
    QStringList names;
    reg.GetValueNames(names);
    EXPECT_TRUE(names.contains(QStringLiteral("a/b")));
    EXPECT_TRUE(names.contains(QStringLiteral("%k")));
    EXPECT_TRUE(names.contains(QString()));
    QStringList keys;
    reg.GetKeyNames(keys);
    // None of these names may turn into a subkey.
    EXPECT_TRUE(keys.isEmpty()) << keys.join(QLatin1Char(',')).toStdString();
}
