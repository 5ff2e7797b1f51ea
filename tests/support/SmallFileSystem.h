#pragma once
// A small file system (tmpfs) mounted on a fresh folder for one test and
// unmounted again at its end, to see what the program does when a disk is
// full. Mounting needs root; where it cannot be done, reason says why and
// the test skips.
#include <QString>

namespace testenv {

class SmallFileSystem {
public:
    // size as mount takes it: "2m", "512k". The folder is made below the
    // test's private HOME, or below parent (a folder other users may pass,
    // for a server's own files) when given.
    explicit SmallFileSystem(const QString &size, const QString &parent = QString());
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString path;   // the mounted folder
    QString reason; // why it is not mounted

private:
    bool m_mounted = false;
};

}

// Skips the test with the reason when the file system could not be mounted.
#define QV_REQUIRE_MOUNTED(fs)                                                                                         \
    if (!(fs).mounted())                                                                                               \
    GTEST_SKIP() << "no small file system for this test: " << (fs).reason.toStdString()
