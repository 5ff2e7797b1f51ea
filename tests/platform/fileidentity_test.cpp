// Whether two names are one file is the file system's answer: a link, a hard
// link and another spelling of the path name one file; two files with the
// same bytes do not.
#include "platform/UFileIdentity.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(FileIdentity, TwoNamesOfOneFile)
{
    const QString dir = testenv::makeTempDir("same");
    testenv::writeFile(dir + "/a.txt", "same");
    testenv::writeFile(dir + "/b.txt", "same");
    QDir(dir).mkdir("sub");
    ASSERT_TRUE(QFile::link(dir + "/a.txt", dir + "/link.txt"));
    // sub/up links back to dir itself, so dir/sub/up/a.txt reaches a.txt through a directory link.
    ASSERT_TRUE(QFile::link(dir, dir + "/sub/up"));
    // QFile::link makes a symbolic link, so the hard link comes from POSIX link(); hard.txt shares
    // a.txt's file without being a link.
    ASSERT_EQ(::link(QFile::encodeName(dir + "/a.txt").constData(), QFile::encodeName(dir + "/hard.txt").constData()),
              0);
    // b.txt holds the same bytes as a.txt but is a separate file, so that pair must compare
    // unequal.
    const struct {
        QString a, b;
        bool same;
    } cases[] = {
        {dir + "/a.txt", dir + "/a.txt", true},
        {dir + "/a.txt", dir + "/sub/../a.txt", true},
        {dir + "/a.txt", dir + "/link.txt", true},
        {dir + "/a.txt", dir + "/hard.txt", true},
        {dir + "/a.txt", dir + "/sub/up/a.txt", true},
        {dir + "/a.txt", dir + "/b.txt", false},
        {dir + "/new.txt", dir + "/./new.txt", true}, // not there yet, one name
        {dir + "/new.txt", dir + "/other.txt", false},
        {dir + "/new.txt", dir + "/sub/up/new.txt", false}, // nothing there to ask
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
}

TEST(FileIdentity, TheNameItselfOrTheOpenFile)
{
    const QString dir = testenv::makeTempDir("same");
    testenv::writeFile(dir + "/a.txt", "x");
    ASSERT_TRUE(QFile::link(dir + "/a.txt", dir + "/link.txt"));
    const auto file = FileIdentityOf(dir + "/a.txt");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(FileIdentityOf(dir + "/link.txt"), file);
    // With NoFollow the link itself is identified, not the file it points to.
    EXPECT_NE(FileIdentityOf(dir + "/link.txt", TLinkLookup::NoFollow), file);
    // Passing true as the third argument makes a directory give no identity, while the default
    // call does give one.
    EXPECT_EQ(FileIdentityOf(dir, TLinkLookup::Follow, true), std::nullopt);
    EXPECT_TRUE(FileIdentityOf(dir).has_value());
    EXPECT_EQ(FileIdentityOf(dir + "/missing"), std::nullopt);

    const int fd = ::open(QFile::encodeName(dir + "/a.txt").constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An open descriptor identifies the same file as its path.
    EXPECT_EQ(FileIdentityOf(fd, true), file);
    ::close(fd);
    // An invalid descriptor gives no identity.
    EXPECT_EQ(FileIdentityOf(-1), std::nullopt);
}
