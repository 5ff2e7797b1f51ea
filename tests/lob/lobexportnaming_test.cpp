/*
 * Checks the naming helpers that turn row values into file names and sub-folder paths.
 * ExportFileName cleans a name and an extension and joins them, and StripLeadingDot trims the
 * extension before it is passed in. NumberedSubFolderName maps a row number to a range folder, and
 * CleanSubFolderPath turns a column value into a relative path. Each test compares exact results,
 * so any change to a replacement character or to the dot rules fails a case.
 */
#include "lob/ULobExportNaming.h"
#include "platform/Exceptions.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace lobexport;

// '/', ':', '?' and '\\' in a name become '_', while CR, LF and quotes are dropped. In the
// extension '/' becomes '.' and '\\' is dropped. A result made only of dots has each dot turned
// into '_'. For example, ".." with "." gives "....", which becomes "____", but ".txt" is kept.
TEST(ExportNaming, FileNameCleaning)
{
    struct Case {
        const char *name;
        const char *ext;
        const char *file;
    } cases[] = {
        {"a/b:c?", "txt", "a_b_c_.txt"},
        {"x\\y", "bin", "x_y.bin"},
        {"line\r\nbreak\"q\"", "txt", "linebreakq.txt"},
        {"", "txt", ".txt"}, // NULL/empty names share one file
        // An empty extension adds no dot: the file comes back by its name alone.
        {"report", "", "report"},
        {"report", "\\", "report"},
        {"ctype", "image/png", "ctype.image.png"},
        {"ctype", "a\\b", "ctype.ab"},
        // The extension is cleaned as the name is.
        {"name", "t\nx", "name.tx"},
        {"name", "\r\n\"pdf\"", "name.pdf"},
        {"name", "a?b:c", "name.a_b_c"},
        // Names that would point at the folder itself or at its parent.
        {"", "", "_"},
        {".", "", "_"},
        {"..", "", "__"},
        {"..", ".", "____"},
        {"\n", "\"", "_"},
        {"../../etc/passwd", "", ".._.._etc_passwd"},
        {"/etc/passwd", "x", "_etc_passwd.x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportFileName(QString::fromUtf8(c.name), QString::fromUtf8(c.ext)), QString::fromUtf8(c.file))
            << c.name << " / " << c.ext;
}

// All 121 name/extension pairs from the list must give a result with no separator that is neither
// empty, "." nor "..".
TEST(ExportNaming, FileNameNeverHoldsSeparatorOrIsDotsOnly)
{
    const QStringList hostile = {"..", ".", "/", "\\", "../", "..\\..", "C:\\Windows", "/abs", "a/../b", "...", ""};
    for (const QString &n : hostile)
        for (const QString &e : hostile) {
            const QString f = ExportFileName(n, StripLeadingDot(e));
            EXPECT_FALSE(f.contains(u'/')) << f.toStdString();
            EXPECT_FALSE(f.contains(u'\\')) << f.toStdString();
            EXPECT_NE(f, ".");
            EXPECT_NE(f, "..");
            EXPECT_FALSE(f.isEmpty());
        }
}

// Only one dot is removed, so "..x" keeps ".x".
TEST(ExportNaming, LeadingDotOfExtension)
{
    EXPECT_EQ(StripLeadingDot(".PDF"), "PDF");
    EXPECT_EQ(StripLeadingDot("txt"), "txt");
    EXPECT_EQ(StripLeadingDot("..x"), ".x");
    EXPECT_EQ(StripLeadingDot(""), "");
}

// The folder is the block of SubCount numbers that holds the row, with both ends inclusive: 250
// with 100 falls in the block starting at 201, so the result is "201-300".
TEST(ExportNaming, NumberedSubFolders)
{
    EXPECT_EQ(NumberedSubFolderName(1, 100), "1-100");
    EXPECT_EQ(NumberedSubFolderName(100, 100), "1-100");
    EXPECT_EQ(NumberedSubFolderName(101, 100), "101-200");
    EXPECT_EQ(NumberedSubFolderName(250, 100), "201-300");
    EXPECT_EQ(NumberedSubFolderName(7, 1), "7-7");
}

// The message must name both the setting and the rejected value.
TEST(ExportNaming, SubCountBelowOneIsAClearError)
{
    for (qint64 c : {0LL, -1LL, -100LL}) {
        try {
            NumberedSubFolderName(5, c);
            FAIL() << "no error for SubCount " << c;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains("SubCount")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::number(c))) << e.message().toStdString();
        }
    }
}

TEST(ExportNaming, SubFolderValueStaysBelowTarget)
{
    struct Case {
        const char *value;
        const char *path;
    } cases[] = {
        {"plain", "plain"},
        {"a/b", "a_b"},
        {"a\\b", "a/b"}, // backslash nests, as task files written on Windows expect
        {"\\abs\\x", "abs/x"},
        {"C:\\Windows", "C_/Windows"},
        {"..", "__"},
        {"..\\..\\up", "__/__/up"},
        {".\\x", "_/x"},
        {"/etc", "_etc"},
        {"../x", ".._x"},
        {"a\\\\b", "a/b"},
        {"", ""},
        {"\\", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanSubFolderPath(QString::fromUtf8(c.value)), QString::fromUtf8(c.path)) << c.value;
}
