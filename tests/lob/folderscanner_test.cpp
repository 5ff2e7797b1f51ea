/*
 * Checks the folder scanner: which names a mask selects, with and without subfolders, and how the
 * folder path and the collected list behave across calls. The tree holds hidden files, a hidden
 * folder, an empty folder, ".DS_Store" names and a symbolic link from a subfolder back to the
 * root.
 */
#include "lob/UFolderScanner.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QString MakeTree()
{
    const QString root = testenv::makeTempDir(QStringLiteral("scan"));
    QDir d(root);
    d.mkpath(QStringLiteral("sub/deeper"));
    d.mkpath(QStringLiteral(".hiddendir"));
    d.mkpath(QStringLiteral("empty"));
    for (const char *name : {"a.jpg", "B.JPG", "c.png", ".DS_Store", "x.DS_Store.jpg", ".hidden.jpg", "noext",
                             "a.b.jpg", "sub/d.jpg", "sub/deeper/e.jpg", ".hiddendir/f.jpg"}) {
        QFile f(d.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(name);
    }
    // A link back to the root: a scan that followed it would never end, and the expected lists
    // contain nothing under "sub/loop".
    QFile::link(root, d.filePath(QStringLiteral("sub/loop")));
    return root;
}

// Drops the root and the single separator after it, so the results compare as relative paths.
QStringList Relative(const QStringList &files, const QString &root)
{
    QStringList out;
    for (const QString &f : files)
        out << f.mid(root.size() + 1);
    return out;
}

}

// The mask is case-sensitive ("*.jpg" misses "B.JPG"), "*.*" also matches "noext", and hidden
// files count but ".hiddendir" is not entered. Any name containing ".DS_Store" is skipped. Results
// come in byte order, with uppercase before lowercase.
TEST(FolderScanner, MasksSubFoldersAndSkippedNames)
{
    const QString root = MakeTree();
    const struct {
        const char *mask;
        bool sub;
        QStringList expected;
    } cases[] = {
        {"*.*", false, {".hidden.jpg", "B.JPG", "a.b.jpg", "a.jpg", "c.png", "noext"}},
        {"*.jpg", false, {".hidden.jpg", "a.b.jpg", "a.jpg"}},
        {"*.JPG", false, {"B.JPG"}},
        {"*.jpg", true, {".hidden.jpg", "a.b.jpg", "a.jpg", "sub/d.jpg", "sub/deeper/e.jpg"}},
        {"*.gif", true, {}},
    };
    for (const auto &c : cases) {
        TFolderScanner scanner;
        scanner.SetFolder(root);
        scanner.SetMask(QString::fromLatin1(c.mask));
        scanner.SetIncludeSubFolders(c.sub);
        scanner.Scan();
        EXPECT_EQ(Relative(scanner.Files(), root), c.expected) << c.mask << " sub=" << c.sub;
        EXPECT_EQ(scanner.FileCount(), c.expected.size());
    }
}

TEST(FolderScanner, FolderKeepsOneTrailingSeparatorAndClearEmpties)
{
    const QString root = MakeTree();
    TFolderScanner scanner;
    // Two trailing separators collapse to one, and joined file paths do not double it.
    scanner.SetFolder(root + QStringLiteral("//"));
    EXPECT_EQ(scanner.Folder(), root + u'/');
    scanner.Scan();
    EXPECT_EQ(scanner.Files().first(), root + QStringLiteral("/.hidden.jpg"));
    scanner.Scan(); // a second scan adds again, as the list is not cleared
    // 12 is twice the six files of the first case, since the second scan appends.
    EXPECT_EQ(scanner.FileCount(), 12);
    scanner.Clear();
    EXPECT_EQ(scanner.FileCount(), 0);
    EXPECT_TRUE(scanner.Files().isEmpty());

    scanner.SetFolder(root + QStringLiteral("/does-not-exist"));
    // A missing folder leaves the list empty and does not throw.
    scanner.Scan();
    EXPECT_EQ(scanner.FileCount(), 0);
}
