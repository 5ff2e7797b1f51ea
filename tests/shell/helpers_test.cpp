/*
 * Exercises the shell helper routines for string splitting and cutting, file names, text files
 * with CR LF line ends, folder creation, elapsed-time formatting and per-user folders. Most tests
 * run a table of cases through a helper in a loop and compare each result with the expected value.
 * The file tests work in folders from testenv::makeTempDir. Failures are checked to surface as
 * EInOutError or Exception, with the path named in the message.
 */
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"
#include "shell/UStringUtil.h"
#include "shell/USystemUtil.h"
#include "shell/UTimeUtil.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
using testenv::readFile;
}

// The whole text is trimmed first, so "  a b  " gives just "a" and "b", but blanks beside an inner
// delimiter stay, as in "x " and " y". Empty pieces between delimiters or after a trailing one are
// kept, and an empty text gives one empty piece rather than an empty list.
TEST(StringUtil, SplitText)
{
    struct Case {
        QString text, delim;
        QStringList expect;
    } cases[] = {
        {QStringLiteral("  a b  "), QStringLiteral(" "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a,,b"), QStringLiteral(","), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a,"), QStringLiteral(","), {QStringLiteral("a"), QString()}},
        {QString(), QStringLiteral(","), {QString()}},
        {QStringLiteral("\t x , y \r\n"), QStringLiteral(","), {QStringLiteral("x "), QStringLiteral(" y")}},
        {QStringLiteral("C:\\data\\lob"),
         QStringLiteral("\\"),
         {QStringLiteral("C:"), QStringLiteral("data"), QStringLiteral("lob")}},
        // Only the delimiter's first character is skipped after a piece.
        {QStringLiteral("a::b"), QStringLiteral("::"), {QStringLiteral("a"), QStringLiteral(":b")}},
    };
    for (const Case &c : cases) {
        // The list starts with a stale entry, so the comparison also proves SplitText clears it
        // before filling it.
        QStringList out{QStringLiteral("stale")};
        SplitText(c.text, c.delim, out);
        EXPECT_EQ(out, c.expect) << c.text.toStdString();
    }
}

TEST(StringUtil, CuttingRoutines)
{
    // Matches are counted without overlap: "aa" is found twice in "aaaa" but only once in "aaa",
    // and an empty pattern counts 0.
    EXPECT_EQ(CountOccurrences(QStringLiteral("aa"), QStringLiteral("aaaa")), 2);
    EXPECT_EQ(CountOccurrences(QStringLiteral("aa"), QStringLiteral("aaa")), 1);
    EXPECT_EQ(CountOccurrences(QString(), QStringLiteral("abc")), 0);
    // TextAfter and TextBefore cut at the first delimiter and give an empty string, not the whole
    // text, when the delimiter is absent.
    EXPECT_EQ(TextAfter(QStringLiteral("key=val=x"), QStringLiteral("=")), QStringLiteral("val=x"));
    EXPECT_EQ(TextAfter(QStringLiteral("abc"), QStringLiteral("=")), QString());
    EXPECT_EQ(TextBefore(QStringLiteral("key=val=x"), QStringLiteral("=")), QStringLiteral("key"));
    EXPECT_EQ(TextBefore(QStringLiteral("abc"), QStringLiteral("=")), QString());
    EXPECT_EQ(TextBetween(QStringLiteral("x[abc]y"), QStringLiteral("["), QStringLiteral("]")), QStringLiteral("abc"));
    // TextBetween needs both markers present; a missing opener or closer gives an empty string.
    EXPECT_EQ(TextBetween(QStringLiteral("x[abc]y"), QStringLiteral("{"), QStringLiteral("]")), QString());
    EXPECT_EQ(TextBetween(QStringLiteral("x[abc"), QStringLiteral("["), QStringLiteral("]")), QString());
    EXPECT_EQ(RemoveLastChars(QStringLiteral("abc;"), 1), QStringLiteral("abc"));
    // Asking for more characters than the text holds gives an empty string rather than failing.
    EXPECT_EQ(RemoveLastChars(QStringLiteral("ab"), 5), QString());
    EXPECT_EQ(RemoveTrailingChar(QStringLiteral("C:\\dir\\"), QLatin1Char('\\')), QStringLiteral("C:\\dir"));
    // The character is removed only when it ends the text.
    EXPECT_EQ(RemoveTrailingChar(QStringLiteral("C:\\dir"), QLatin1Char('\\')), QStringLiteral("C:\\dir"));
    EXPECT_EQ(RemoveTrailingChar(QString(), QLatin1Char('\\')), QString());
}

// RemoveFileExt keeps the folder part, while GetFileBaseName also drops it. A dot in a folder name
// such as "/data.d" is not taken as an extension, and an upper-case ".PNG" is removed too.
TEST(FileUtil, FileNames)
{
    struct Case {
        QString in, removeExt, base;
    } cases[] = {
        {QStringLiteral("report.txt"), QStringLiteral("report"), QStringLiteral("report")},
        {QStringLiteral("notes"), QStringLiteral("notes"), QStringLiteral("notes")},
        {QStringLiteral("x.txt.txt"), QStringLiteral("x.txt"), QStringLiteral("x.txt")},
        {QStringLiteral("a.txt.b.txt"), QStringLiteral("a.b.txt"), QStringLiteral("a.b.txt")},
        {QStringLiteral("/data.d/img.PNG"), QStringLiteral("/data.d/img"), QStringLiteral("img")},
        {QStringLiteral("/data.d/img"), QStringLiteral("/data.d/img"), QStringLiteral("img")},
        {QStringLiteral("/a/Tool.exe"), QStringLiteral("/a/Tool"), QStringLiteral("Tool")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RemoveFileExt(c.in), c.removeExt) << c.in.toStdString();
        EXPECT_EQ(GetFileBaseName(c.in), c.base) << c.in.toStdString();
    }
    EXPECT_EQ(StripLeadingDot(QStringLiteral(".jpg")), QStringLiteral("jpg"));
    EXPECT_EQ(StripLeadingDot(QStringLiteral("jpg")), QStringLiteral("jpg"));
    // Only one leading dot is removed, so "..x" gives ".x".
    EXPECT_EQ(StripLeadingDot(QStringLiteral("..x")), QStringLiteral(".x"));
}

TEST(FileUtil, SaveLoadAndTryCreate)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("files"));
    const QString file = dir + QStringLiteral("/out.sql");
    SaveTextToFile(QStringLiteral("select 1;\r\nselect 2;"), file);
    // SaveTextToFile adds a closing CR LF when the text lacks one.
    EXPECT_EQ(readFile(file), QByteArray("select 1;\r\nselect 2;\r\n"));
    SaveTextToFile(QStringLiteral("short"), file); // empties first
    EXPECT_EQ(readFile(file), QByteArray("short\r\n"));
    SaveTextToFile(QStringLiteral("ignored"), QString()); // nothing for an empty name

    // On success TryCreateFile returns an empty string and leaves a file holding a single CR LF.
    // On failure it returns a message naming the path and the system error text instead of
    // throwing.
    EXPECT_EQ(TryCreateFile(dir + QStringLiteral("/t.ilt")), QString());
    EXPECT_EQ(readFile(dir + QStringLiteral("/t.ilt")), QByteArray("\r\n"));
    const QString missing = dir + QStringLiteral("/no/such/folder/t.ilt");
    const QString msg = TryCreateFile(missing);
    EXPECT_TRUE(msg.contains(missing)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("No such file or directory"))) << msg.toStdString();
    // SaveTextToFile, unlike TryCreateFile, throws for the same missing folder.
    EXPECT_THROW(SaveTextToFile(QStringLiteral("x"), missing), EInOutError);
    // A 300-character name is longer than the 255-byte name limit of common Linux file systems, so
    // creation fails and a message comes back.
    EXPECT_NE(TryCreateFile(dir + QLatin1Char('/') + QString(300, QLatin1Char('n'))), QString());

    // Line ends of any kind come back as CR LF; a UTF-8 signature is honoured.
    QFile f(dir + QStringLiteral("/mixed.txt"));
    f.open(QIODevice::WriteOnly);
    // The bytes start with a UTF-8 signature, mix LF, CR LF and a lone CR, and end in "d" plus a
    // two-byte UTF-8 é.
    f.write("\xEF\xBB\xBF"
            "a\nb\r\nc\rd\xC3\xA9");
    f.close();
    // Each of the three line ends becomes CR LF, the signature is dropped, and a CR LF is added
    // after the final "dé".
    EXPECT_EQ(LoadTextFromFile(f.fileName()), QStringLiteral("a\r\nb\r\nc\r\nd\u00e9\r\n"));
    EXPECT_THROW(LoadTextFromFile(dir + QStringLiteral("/none.txt")), EInOutError);
    // Bytes that are not UTF-8 are a Windows editor's code page, none lost.
    testenv::writeFile(dir + QStringLiteral("/ansi.sql"), "select 'caf\xE9 \x80';\n");
    // Byte 0xE9 comes back as é and byte 0x80 as €, and the file's LF as CR LF.
    EXPECT_EQ(LoadTextFromFile(dir + QStringLiteral("/ansi.sql")), QStringLiteral("select 'caf\u00e9 \u20ac';\r\n"));

    // The file holds "short" plus CR LF, which is 5 + 2 = 7 bytes.
    EXPECT_EQ(GetFileSizeByName(file), 7);
    EXPECT_THROW(GetFileSizeByName(dir + QStringLiteral("/none.bin")), EInOutError);
}

// A save aimed at a device writes into it and leaves it a device (a copy of
// /dev/null of our own); a link at the name is followed, the link kept.
TEST(FileUtil, SaveWholeFileIntoADeviceOrThroughALink)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("files"));
    testenv::writeFile(dir + QStringLiteral("/target.sql"), "older");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/target.sql"), dir + QStringLiteral("/link.sql")));
    // The write goes through link.sql into target.sql, replacing "older" with "newer", and
    // link.sql stays a symbolic link.
    SaveWholeFile(dir + QStringLiteral("/link.sql"), "newer");
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/link.sql")).isSymLink());
    EXPECT_EQ(readFile(dir + QStringLiteral("/target.sql")), QByteArray("newer"));

    // mknod for a character device needs root, so unprivileged runs skip the device half.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const QString node = dir + QStringLiteral("/null");
    if (mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    SaveWholeFile(node, "written in place");
    SaveTextToFile(QStringLiteral("also in place"), node);
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(node).constData(), &st), 0);
    // stat follows the name, so this fails if either save replaced the node with a regular file.
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
}

// Every LF, lone CR and CR LF becomes one CR LF, and a non-empty text without a final break gains
// one. For example, "a\r\rb\n\r" gives two breaks after "a", one after "b", and one for the
// closing CR.
TEST(FileUtil, WithCrLfLineEnds)
{
    struct Case {
        QString text, expect;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("a"), QStringLiteral("a\r\n")},
        {QStringLiteral("a\r\n"), QStringLiteral("a\r\n")},
        {QStringLiteral("a\n\nb"), QStringLiteral("a\r\n\r\nb\r\n")},
        {QStringLiteral("a\r\rb\n\r"), QStringLiteral("a\r\n\r\nb\r\n\r\n")},
        {QStringLiteral("\n"), QStringLiteral("\r\n")},
        {QStringLiteral("x\r\n\ny\r"), QStringLiteral("x\r\n\r\ny\r\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithCrLfLineEnds(c.text), c.expect) << c.text.toStdString();
}

TEST(FileUtil, CreateFolderPath)
{
    const QString dir = testenv::makeTempDir(QStringLiteral("folders"));
    // Surrounding blanks are trimmed, and every missing level is created.
    CreateFolderPath(QStringLiteral("  ") + dir + QStringLiteral("/data/lob/out  "));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/data/lob/out")).isDir());
    // Backslashes count as folder separators.
    CreateFolderPath(dir + QStringLiteral("\\win\\style"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/win/style")).isDir());
    // A folder that cannot be made is not reported here.
    QFile blocker(dir + QStringLiteral("/file"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    // A folder cannot be made under a regular file; the call returns without throwing and nothing
    // appears.
    CreateFolderPath(dir + QStringLiteral("/file/sub"));
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("/file/sub")).exists());
}

// Times are shown as hours:minutes:seconds, and the hours are not limited to two digits: 360000000
// ms is 100 hours. Seconds are rounded after the minutes are split off, without carrying, so 59600
// ms shows "00:00:60". Ties round to even, so 2.5 s shows 02 and 3.5 s shows 04.
TEST(TimeUtil, ElapsedAndRemaining)
{
    struct Case {
        double ms;
        const char *text;
    } cases[] = {
        {3723000, "01:02:03"}, {360000000, "100:00:00"}, {59600, "00:00:60"}, {0, "00:00:00"},
        {2500, "00:00:02"},    {3500, "00:00:04"},       {61499, "00:01:01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatElapsedTime(c.ms), QString::fromLatin1(c.text)) << c.ms;
    // With 25 of 100 done after 10000 ms, the rate gives 10000 / 25 × 75 = 30000 ms left. Nothing
    // done or a total of zero gives 0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(25, 100, 10000), 30000);
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(0, 100, 10000), 0);
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(5, 0, 10000), 0);
}

TEST(SystemUtil, PerUserFolders)
{
    const QString appData = GetAppDataFolder();
    EXPECT_TRUE(appData.startsWith(testenv::homeDir())) << appData.toStdString();
    EXPECT_FALSE(appData.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(appData).isDir());

    // The subfolder is created and returned with a trailing slash, unlike GetAppDataFolder.
    const QString product = GetAppDataSubFolder(QStringLiteral("Quorvane"));
    EXPECT_EQ(product, appData + QStringLiteral("/Quorvane/"));
    EXPECT_TRUE(QFileInfo(product).isDir());
    EXPECT_EQ(GetExceptionLogFile(QStringLiteral("Tool")), appData + QStringLiteral("/Tool/exception.log"));

    const QString docs = GetMyDocumentsFolder();
    EXPECT_TRUE(docs.startsWith(testenv::homeDir()));
    EXPECT_TRUE(QFileInfo(docs).isDir());

    // One level only: a missing parent is a failure with the path named.
    try {
        // The name needs two missing levels, but only one is created, so an Exception quotes the
        // full path.
        GetAppDataSubFolder(QStringLiteral("missing/child"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create \"%1/missing/child\"").arg(appData));
    }
}
