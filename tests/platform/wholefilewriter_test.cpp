// Files that appear whole or not at all: a replaced file keeps its content
// until the new one is complete, nothing is left behind by a failed or
// abandoned write, and device files are written in place, never replaced.
#include "platform/Exceptions.h"
#include "platform/UWholeFileWriter.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using testenv::fileTree;
using testenv::readFile;

TEST(WholeFileWriter, NewAndReplacedFilesHoldExactlyTheBytes)
{
    const QString dir = testenv::makeTempDir("whole");
    const QByteArray big = testenv::randomBytes(300000, 5);
    const mode_t mask = umask(022);
    TWholeFileWriter::Save(dir + "/new.bin", big);
    umask(mask);
    TWholeFileWriter::Save(dir + "/empty.bin", QByteArray());

    testenv::writeFile(dir + "/old.bin", "an older and longer value");
    QFile::setPermissions(dir + "/old.bin", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    TWholeFileWriter::Save(dir + "/old.bin", "new");

    EXPECT_EQ(fileTree(dir), (QMap<QString, QByteArray>{{"new.bin", big}, {"empty.bin", {}}, {"old.bin", "new"}}));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(dir + "/old.bin").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's access rights";
    ASSERT_EQ(stat(QFile::encodeName(dir + "/new.bin").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a new file's access rights follow the umask";
}

TEST(WholeFileWriter, AnAbandonedOrFailedWriteLeavesNothingAndTheOldFileAsItWas)
{
    const QString dir = testenv::makeTempDir("whole");
    testenv::writeFile(dir + "/kept.bin", "old");
    {
        TWholeFileWriter w(dir + "/kept.bin");
        w.Open();
        w.Write("part of a new value");
        EXPECT_EQ(readFile(dir + "/kept.bin"), "old") << "replaced before the new file was complete";
        EXPECT_TRUE(QFileInfo(w.WorkingName()).fileName().startsWith(".")) << w.WorkingName().toStdString();
    } // never committed
    {
        TWholeFileWriter w(dir + "/other.bin");
        w.Open();
        w.Write("abc");
        w.Discard();
        EXPECT_THROW(w.Commit(), EInOutError);
    }
    EXPECT_EQ(fileTree(dir), (QMap<QString, QByteArray>{{"kept.bin", "old"}}));

    const QString missing = dir + "/no/such/folder/x.bin";
    try {
        TWholeFileWriter::Save(missing, "x");
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(), "Cannot create file \"" + missing + "\". No such file or directory");
    }
    // A name too long for the file system fails when the file is made, naming the file.
    const QString tooLong = dir + "/" + QString(300, 'n') + ".bin";
    try {
        TWholeFileWriter::Save(tooLong, "x");
        ADD_FAILURE() << "no error for a name too long";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(), "Cannot create file \"" + tooLong + "\". File name too long");
    }
    // A folder in the target's place stays a folder.
    QDir().mkpath(dir + "/folder.bin");
    EXPECT_THROW(TWholeFileWriter::Save(dir + "/folder.bin", "x"), EInOutError);
    EXPECT_TRUE(QFileInfo(dir + "/folder.bin").isDir());
    EXPECT_EQ(fileTree(dir), (QMap<QString, QByteArray>{{"kept.bin", "old"}}));
}

// Until Commit nothing is under the target's name, a new file's included: a
// program killed part-way leaves no part of a file that looks written.
TEST(WholeFileWriter, NothingIsUnderTheTargetsNameUntilTheFileIsWhole)
{
    const QString dir = testenv::makeTempDir("whole");
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file replaced" : "a new file");
        const QString target = dir + (existing ? "/old.bin" : "/new.bin");
        if (existing)
            testenv::writeFile(target, "old");
        TWholeFileWriter w(target);
        w.Open();
        w.Write(testenv::randomBytes(100000, 1));
        EXPECT_EQ(QFileInfo::exists(target), existing);
        EXPECT_EQ(readFile(target), existing ? QByteArray("old") : QByteArray());
        EXPECT_NE(w.WorkingName(), target);
        w.Commit();
        EXPECT_EQ(readFile(target), testenv::randomBytes(100000, 1));
    }
    EXPECT_EQ(fileTree(dir).keys(), (QStringList{"new.bin", "old.bin"}));
}

// Sets or clears a folder's append-only flag; false where the file system or
// the user cannot.
static bool setAppendOnly(const QString &folder, bool on)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return done;
}

// In an append-only folder nothing can be renamed or removed: a new file is
// still written whole, an existing one is refused untouched, and no hidden
// temporary file is ever left there.
TEST(WholeFileWriter, AnAppendOnlyFolderGetsNoHiddenFiles)
{
    const QString dir = testenv::makeTempDir("appendonly");
    testenv::writeFile(dir + "/old.bin", "old");
    if (!setAppendOnly(dir, true))
        GTEST_SKIP() << "no append-only folder can be made here (needs root and a file system that has the flag)";
    const QByteArray value = testenv::randomBytes(200000, 2);
    EXPECT_NO_THROW(TWholeFileWriter::Save(dir + "/new.bin", value));
    try {
        TWholeFileWriter::Save(dir + "/old.bin", "new");
        ADD_FAILURE() << "an existing file was replaced in an append-only folder";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.message(),
                  "Cannot write file \"" + dir
                      + "/old.bin\". The folder is append-only: a file in it can not be replaced");
    }
    {
        TWholeFileWriter w(dir + "/abandoned.bin");
        w.Open();
        w.Write("never committed");
    }
    const QMap<QString, QByteArray> tree = fileTree(dir);
    setAppendOnly(dir, false);
    EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"new.bin", value}, {"old.bin", "old"}}));
}

// A symbolic link at the name is replaced: a value never lands where the
// link points.
TEST(WholeFileWriter, ASymbolicLinkIsReplacedNotFollowed)
{
    const QString dir = testenv::makeTempDir("whole"), outside = testenv::makeTempDir("outside");
    testenv::writeFile(outside + "/target.bin", "outside");
    ASSERT_TRUE(QFile::link(outside + "/target.bin", dir + "/link.bin"));
    ASSERT_TRUE(QFile::link(outside + "/missing.bin", dir + "/dangling.bin"));
    TWholeFileWriter::Save(dir + "/link.bin", "value");
    TWholeFileWriter::Save(dir + "/dangling.bin", "other");
    EXPECT_FALSE(QFileInfo(dir + "/link.bin").isSymLink());
    EXPECT_EQ(fileTree(dir), (QMap<QString, QByteArray>{{"link.bin", "value"}, {"dangling.bin", "other"}}));
    EXPECT_EQ(fileTree(outside), (QMap<QString, QByteArray>{{"target.bin", "outside"}}));
}

// A device node of our own (a copy of /dev/null), so a fault removes nothing
// the machine needs.
TEST(WholeFileWriter, ADeviceIsWrittenInPlaceAndNeverRemoved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const QString dir = testenv::makeTempDir("whole");
    const QString node = dir + "/null";
    if (mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here";
    TWholeFileWriter::Save(node, "written in place");
    {
        TWholeFileWriter w(node);
        w.Open();
        w.Write("abandoned");
    }
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(node).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced or removed";
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"null"});
}

// A named pipe at the name is written in place while a program reads it; one
// that no program reads fails at once with a message saying so, instead of
// waiting for a reader for ever (an export, a merge target).
TEST(WholeFileWriter, APipeIsWrittenOnlyWhileAProgramReadsIt)
{
    const QString dir = testenv::makeTempDir("pipe");
    const QString pipe = dir + "/p.bin";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // No reader. Should the open wait, a reader comes after a while to end
    // the wait, and the test fails.
    std::atomic<bool> opened{false}, rescued{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 100 && !opened; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (opened)
            return;
        rescued = true;
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(fd);
    });
    QString message;
    try {
        TWholeFileWriter writer(pipe);
        writer.Open();
        writer.Write("x", 1);
        writer.Commit();
    } catch (const EInOutError &e) {
        message = e.message();
    }
    opened = true;
    rescuer.join();
    EXPECT_FALSE(rescued) << "the open waited for a reader";
    EXPECT_EQ(message,
              "Cannot write file \"" + pipe
                  + "\". No program reads the pipe at that name, so nothing can be written to it");

    // A reader: every byte reaches it, and the pipe stays.
    const QByteArray value = testenv::randomBytes(300000, 9);
    QByteArray got;
    std::atomic<bool> written{false};
    const int in = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    std::thread reader([&] {
        char buffer[65536];
        for (;;) {
            const bool last = written; // read before: data written before it is still read below
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else if (last)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_NO_THROW(TWholeFileWriter::Save(pipe, value));
    written = true;
    reader.join();
    ::close(in);
    EXPECT_EQ(got, value);
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The rules of a user's own file: a link at the name is followed (its target
// is written, the link stays), the given access rights are set, and the
// identity comes from the written file itself.
TEST(WholeFileWriter, TheRulesOfAUsersOwnFile)
{
    const QString dir = testenv::makeTempDir("whole"), outside = testenv::makeTempDir("outside");
    testenv::writeFile(outside + "/target.ini", "older");
    ASSERT_TRUE(QFile::link(outside + "/target.ini", dir + "/link.ini"));
    ASSERT_TRUE(QFile::link(outside + "/made.ini", dir + "/dangling.ini"));
    const TSaveRules follow{.followLink = true, .permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner};
    const std::optional<TFileIdentity> saved = TWholeFileWriter::Save(dir + "/link.ini", "newer", follow);
    EXPECT_EQ(TWholeFileWriter::TrySave(dir + "/dangling.ini", "made", follow), QString());
    EXPECT_TRUE(QFileInfo(dir + "/link.ini").isSymLink());
    EXPECT_TRUE(QFileInfo(dir + "/dangling.ini").isSymLink());
    EXPECT_EQ(fileTree(outside), (QMap<QString, QByteArray>{{"target.ini", "newer"}, {"made.ini", "made"}}));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(outside + "/made.ini").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved, FileIdentityOf(outside + "/target.ini"));

    // A failure gives the system's reason alone; the caller names the file.
    EXPECT_EQ(TWholeFileWriter::TrySave(dir + "/no/such/x.ini", "x", follow), "No such file or directory");
    EXPECT_EQ(TWholeFileWriter::TrySave(dir, "x"), "Is a directory");
}
