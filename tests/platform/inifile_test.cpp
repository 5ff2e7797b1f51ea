/*
 * Exercises TIniFile and TMyIniFile against real files in temporary directories: case-insensitive
 * lookup with trimmed values, numeric and boolean reads, in-place edits that leave other lines'
 * bytes alone, each encoding a file may be saved in, refused writes, a full disk and file
 * permissions. Each test writes starting bytes with the local writeFile helper, opens the file
 * through a fresh object, then checks returned values or the file's exact bytes read back with
 * readFile. The tests read the file straight after each write while the object is still alive, so
 * every write must reach the disk before it returns.
 */
#include "platform/UIniFile.h"
#include "shell/UMyIniFile.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "support/UnwritableConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// Puts name inside a directory from testenv::makeTempDir, writes the given bytes there and returns
// the full path, so each test starts from exact file contents.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(testenv::makeTempDir(QStringLiteral("ini"))).filePath(name);
    testenv::writeFile(path, bytes);
    return path;
}
using testenv::readFile;
}

TEST(IniFile, ReadsCaseInsensitivelyAndTrimsValues)
{
    // Two sections differ only in case and the first has spaces around its key and value; lookups
    // must take the first match, so TableName reads as lobs, never second.
    const QString path = writeFile(QStringLiteral("a.ini"),
                                   "; leading comment\r\n[Import]\r\n  TableName =  lobs  \r\nFolder=C:\\data\\in\r\n"
                                   "[import]\r\nTableName=second\r\n[Other]\nkey=v\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("IMPORT"), QStringLiteral("tablename"), QStringLiteral("d")),
              QStringLiteral("lobs"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Import"), QStringLiteral("Folder"), QString()),
              QStringLiteral("C:\\data\\in"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Import"), QStringLiteral("Missing"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nope"), QStringLiteral("x"), QStringLiteral("dflt")),
              QStringLiteral("dflt"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("other"), QStringLiteral("KEY"), QString()),
              QStringLiteral("v")); // LF-only lines
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("import"), QStringLiteral("FOLDER")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("import"), QStringLiteral("nothing")));
    QStringList keys;
    // ReadSection lists only the first matching section's keys in their file spelling; the later
    // [import] adds no second TableName.
    ini.ReadSection(QStringLiteral("import"), keys);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("TableName"), QStringLiteral("Folder")}));
    // values starts with a stale entry to show that ReadSectionValues replaces the list rather
    // than appending, each entry being key=trimmed value.
    QStringList values{QStringLiteral("stale=1")};
    ini.ReadSectionValues(QStringLiteral("IMPORT"), values);
    EXPECT_EQ(values, (QStringList{QStringLiteral("TableName=lobs"), QStringLiteral("Folder=C:\\data\\in")}));
    // An absent section leaves the list empty, not untouched.
    ini.ReadSectionValues(QStringLiteral("Nope"), values);
    EXPECT_EQ(values, QStringList());
    QStringList sections;
    // ReadSections keeps both spellings of the duplicated section, in file order.
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Import"), QStringLiteral("import"), QStringLiteral("Other")}));
    // A file that does not exist reads as empty, so every lookup gives its default.
    TIniFile missing(path + QStringLiteral(".none"));
    EXPECT_EQ(missing.ReadString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(IniFile, NumbersAndBooleans)
{
    const QString path =
        writeFile(QStringLiteral("n.ini"), "[s]\r\na=42\r\nb=0x1F\r\nc=abc\r\nt=1\r\nf=0\r\nw=True\r\nn=-7\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("a"), 0), 42);
    // The 0x prefix is read as hex: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("b"), 0), 31);
    // abc is not a number, so the default 5 comes back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("c"), 5), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("n"), 0), -7);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("t"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("f"), true));
    // Text that is not a number gives the default, as with the Windows INI class.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("w"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("missing"), true));
    // WriteBool stores true as the text 1, which ReadString returns unchanged.
    ini.WriteBool(QStringLiteral("s"), QStringLiteral("nb"), true);
    ini.WriteInteger(QStringLiteral("s"), QStringLiteral("ni"), -12);
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("nb"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("ni"), 0), -12);
}

TEST(IniFile, WriteUpdatesInPlaceAndKeepsEverythingElse)
{
    // The file has a comment before any section, a comment inside [Import] and blank lines between
    // sections; all must survive the writes below.
    const QByteArray before =
        "; task file\r\n[SourceDB]\r\nDBType=Mysql\r\nPassword=ABCD\r\n\r\n"
        "[Import]\r\n; a comment inside\r\nTableName=old\r\nFolder=/tmp/x\r\n\r\n[Tail]\r\nz=1\r\n";
    const QString path = writeFile(QStringLiteral("t.ilt"), before);
    TIniFile ini(path);
    // The key is matched without regard to case, but the line keeps the file's spelling TableName
    // and only its value changes.
    ini.WriteString(QStringLiteral("IMPORT"), QStringLiteral("tablename"), QStringLiteral("new value"));
    // A new key goes after the section's last key line, before the blank line that ends it; its
    // value may hold an equals sign because the key ends at the first one.
    ini.WriteString(QStringLiteral("Import"), QStringLiteral("Added"), QStringLiteral("a=b"));
    // A missing section is appended after a blank line; the value is stored with its spaces but
    // reads back trimmed.
    ini.WriteString(QStringLiteral("NewSection"), QStringLiteral("k"), QStringLiteral(" spaced "));
    const QByteArray after = readFile(path);
    EXPECT_EQ(after,
              QByteArray("; task file\r\n[SourceDB]\r\nDBType=Mysql\r\nPassword=ABCD\r\n\r\n"
                         "[Import]\r\n; a comment inside\r\nTableName=new value\r\nFolder=/tmp/x\r\nAdded=a=b\r\n\r\n"
                         "[Tail]\r\nz=1\r\n\r\n[NewSection]\r\nk= spaced \r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("import"), QStringLiteral("added"), QString()), QStringLiteral("a=b"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("NewSection"), QStringLiteral("k"), QString()), QStringLiteral("spaced"));

    // DeleteKey drops just the Folder line; EraseSection drops the header, its keys and the blank
    // line after them, while the comment above the header stays.
    ini.DeleteKey(QStringLiteral("import"), QStringLiteral("FOLDER"));
    ini.EraseSection(QStringLiteral("sourcedb"));
    EXPECT_EQ(readFile(path),
              QByteArray("; task file\r\n"
                         "[Import]\r\n; a comment inside\r\nTableName=new value\r\nAdded=a=b\r\n\r\n"
                         "[Tail]\r\nz=1\r\n\r\n[NewSection]\r\nk= spaced \r\n"));
}

TEST(IniFile, UntouchedLinesKeepTheirBytes)
{
    // Latin-1 bytes are not valid in the UTF-8 locale; rewriting another
    // section must not replace them.
    const QByteArray latin = "[A]\r\nname=caf\xE9\r\n";
    const QString path = writeFile(QStringLiteral("l.ini"), latin + "[B]\r\nx=1\r\n");
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("2"));
    EXPECT_EQ(readFile(path), latin + "[B]\r\nx=2\r\n");
}

TEST(IniFile, Utf16FileStaysUtf16)
{
    // Builds a UTF-16 little-endian file by hand: the FF FE mark, then each code unit low byte
    // first, so U+00E9 becomes E9 00 and U+4E2D becomes 2D 4E.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : QStringLiteral("[S]\r\nk=\u00e9\u4e2d\r\n")) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    const QString path = writeFile(QStringLiteral("u.ini"), bytes);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("K"), QString()), QStringLiteral("\u00e9\u4e2d"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("\u00fc"));
    // A second object rereads the file, so this checks what the write stored rather than the first
    // object's view.
    TIniFile again(path);
    EXPECT_EQ(again.ReadString(QStringLiteral("S"), QStringLiteral("j"), QString()), QStringLiteral("\u00fc"));
    // The write keeps the little-endian mark at the start instead of converting the file.
    EXPECT_TRUE(readFile(path).startsWith("\xFF\xFE"));
}

// A file that is not valid UTF-8 was saved in the Windows code page: its
// bytes are that code page's characters, never U+FFFD. Valid UTF-8 and the
// marked encodings read as before.
TEST(IniFile, ReadsEachEncodingItMayBeSavedIn)
{
    const QString expected = QStringLiteral("/x/caf\u00e9 \u20ac\u201c\u201d \u0081");
    // The big-endian case puts the FE FF mark first and each code unit high byte first.
    QByteArray utf16be("\xFE\xFF", 2);
    for (QChar c : QStringLiteral("[S]\r\nk=") + expected + QStringLiteral("\r\n")) {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xFF));
    }
    // The Windows-1252 bytes are not valid UTF-8, so only the code-page reading yields expected;
    // the other three cases hold the same text as plain UTF-8, UTF-8 behind its EF BB BF mark and
    // UTF-16 big-endian.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1252", QByteArray("[S]\r\nk=/x/caf\xE9 \x80\x93\x94 \x81\r\n")},
        {"UTF-8", "[S]\r\nk=" + expected.toUtf8() + "\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF[S]\r\nk=" + expected.toUtf8() + "\r\n"},
        {"UTF-16 big-endian with mark", utf16be},
    };
    for (const auto &c : cases) {
        const QString path = writeFile(QStringLiteral("enc.ini"), c.bytes);
        // Each case is read through both TMyIniFile and TIniFile, and the section list must hold
        // just S, so no mark bytes leak into the first section name.
        EXPECT_EQ(TMyIniFile(path).ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), expected) << c.what;
        QStringList sections;
        TIniFile(path).ReadSections(sections);
        EXPECT_EQ(sections, QStringList{QStringLiteral("S")}) << c.what;
    }
}

// Writing into a Windows-1252 file keeps it in that code page while the new
// value fits; a value beyond it turns the whole file into UTF-8 instead of
// losing the character, and every other value reads as before.
TEST(IniFile, WindowsCodePageFileKeepsItsCharactersOnWrite)
{
    const QByteArray before = "[A]\r\nname=caf\xE9\r\n[B]\r\nx=1\r\n";
    const QString path = writeFile(QStringLiteral("w.ini"), before);
    TIniFile ini(path);
    // Every character of this value fits the code page, so the file stays single-byte and the name
    // line keeps its original byte.
    ini.WriteString(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("\u00fcber \u20ac"));
    EXPECT_EQ(readFile(path),
              QByteArray("[A]\r\nname=caf\xE9\r\n[B]\r\nx=\xFC"
                         "ber \x80\r\n"));

    // These characters have no place in the code page, so the whole file is rewritten as UTF-8
    // without a mark, the earlier lines included.
    ini.WriteString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("\u65e5\u672c"));
    EXPECT_EQ(readFile(path),
              QStringLiteral("[A]\r\nname=caf\u00e9\r\n[B]\r\nx=\u00fcber \u20ac\r\ny=\u65e5\u672c\r\n").toUtf8());
    // The same object then reads the old value correctly from the converted file.
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("name"), QString()), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("y"), QString()), QStringLiteral("\u65e5\u672c"));
}

TEST(IniFile, BadWritesFailClearlyAndLeaveTheFile)
{
    const QString path = writeFile(QStringLiteral("b.ini"), "[S]\r\nk=v\r\n");
    TIniFile ini(path);
    // Each case breaks one rule: a value with a line break, a key with an equals sign, an empty
    // key, a section name with a closing bracket.
    struct Case {
        QString section, key, value, expect;
    } cases[] = {
        {QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("two\r\nlines"),
         QStringLiteral("contains a line break")},
        {QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("v"), QStringLiteral("invalid key name")},
        {QStringLiteral("S"), QString(), QStringLiteral("v"), QStringLiteral("invalid key name")},
        {QStringLiteral("A]B"), QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("invalid section name")},
    };
    for (const Case &c : cases) {
        try {
            ini.WriteString(c.section, c.key, c.value);
            // Reaching here means WriteString accepted bad input; the case is failed and the loop
            // goes on.
            ADD_FAILURE() << "no error for " << c.key.toStdString();
        } catch (const EIniFileException &e) {
            // The message names the file first, then the reason.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unable to write to ") + path))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.expect)) << e.message().toStdString();
        }
    }
    // None of the refused writes may have changed a byte.
    EXPECT_EQ(readFile(path), QByteArray("[S]\r\nk=v\r\n"));

    // The path runs through the existing file as if it were a folder, then into folders that do
    // not exist, so the write cannot create the file and must throw.
    TIniFile inMissingFolder(path + QStringLiteral("/../nofolder/x/y.ini"));
    EXPECT_THROW(inMissingFolder.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")),
                 EIniFileException);
}

TEST(IniFile, AFullDiskFailsTheWriteAndLeavesTheFile)
{
    // Where no small file system can be mounted, the test is skipped with the reason rather than
    // failed.
    testenv::SmallDiskConfigHome disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system for this test: " << disk.reason().toStdString();
    const QString path = disk.home() + QStringLiteral("/task.ilt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written and closed before the disk is filled, so it starts with known
        // content.
        f.write("[Import]\r\nTableName=docs\r\n");
    }
    disk.fill();
    TIniFile ini(path);
    // Small enough to sit in a write buffer until the file is closed.
    try {
        ini.WriteString(QStringLiteral("Import"), QStringLiteral("Folder"), QString(2000, u'f'));
        ADD_FAILURE() << "a write to a full disk was reported as done";
    } catch (const EIniFileException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unable to write to ") + path)) << e.message().toStdString();
    }
    // The failed write must leave the old bytes, so the file cannot have been cut short before the
    // error showed.
    EXPECT_EQ(readFile(path), QByteArray("[Import]\r\nTableName=docs\r\n"));
}

TEST(IniFile, NewFilesAreOwnerOnly)
{
    const QString path = QDir(testenv::makeTempDir(QStringLiteral("ini"))).filePath(QStringLiteral("new.ini"));
    TIniFile ini(path);
    // A file the write creates gets owner read and write and nothing for group or others.
    ini.WriteString(QStringLiteral("SourceDB"), QStringLiteral("Password"), QStringLiteral("00FF"));
    const auto perms = QFileInfo(path).permissions();
    EXPECT_TRUE((perms & QFileDevice::ReadOwner) && (perms & QFileDevice::WriteOwner));
    EXPECT_FALSE(
        perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    // A new file starts directly with the section header, with no blank line before it.
    EXPECT_EQ(readFile(path), QByteArray("[SourceDB]\r\nPassword=00FF\r\n"));

    // An existing shared file is narrowed when the writer asks for it.
    const QString shared = writeFile(QStringLiteral("shared.ilt"), "[Import]\r\na=1\r\n");
    QFile::setPermissions(
        shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    TIniFile task(shared);
    task.WriteString(QStringLiteral("Import"), QStringLiteral("a"), QStringLiteral("2"));
    // A plain write leaves an existing file's wider permissions as they were.
    EXPECT_TRUE(QFileInfo(shared).permissions() & QFileDevice::ReadOther);
    task.SetOwnerOnly(true);
    // After SetOwnerOnly(true) the next write removes group and other read access.
    task.WriteString(QStringLiteral("SourceDB"), QStringLiteral("Password"), QStringLiteral("AB"));
    EXPECT_FALSE(QFileInfo(shared).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST(MyIniFile, ReadsLongValuesUpToTheLimit)
{
    // v10k, at 10000 characters, must come back whole; vLong exceeds MaxValueLength by 50 and must
    // come back cut to exactly MaxValueLength.
    const QString v10k(10000, QLatin1Char('q'));
    const QString vLong(TMyIniFile::MaxValueLength + 50, QLatin1Char('z'));
    const QString path = writeFile(QStringLiteral("long.ilt"),
                                   "[Export]\r\nWhere=" + v10k.toLatin1() + "\r\nQuery=" + vLong.toLatin1() + "\r\n");
    TMyIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Export"), QStringLiteral("Where"), QString()), v10k);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Export"), QStringLiteral("Query"), QString()).size(),
              TMyIniFile::MaxValueLength);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Export"), QStringLiteral("None"), QStringLiteral("d")),
              QStringLiteral("d"));
    // Writes through it are the plain INI writes.
    ini.WriteString(QStringLiteral("Export"), QStringLiteral("Where"), QStringLiteral("id > 3"));
    // A plain TIniFile reads the new value back, so the write went to the file in the ordinary
    // format.
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("Export"), QStringLiteral("Where"), QString()),
              QStringLiteral("id > 3"));
}
