/*
 * Gathers machine and program facts from Qt's system, locale and file APIs, per-user folders from
 * QStandardPaths, and shell command output through QProcess. The helpers build on each other. The
 * OS architecture comes from the OS version text. The two stored paths, read through the
 * current-user registry helpers, drive the version and architecture lookups. The exception-log
 * path builds on the app-data subfolder, which builds on the app-data folder. IsPortListening
 * reads the kernel's socket tables and runs netstat only when neither table opens. AddToUserPath
 * edits one environment.d file and then the live PATH.
 */
#include "shell/USystemUtil.h"
#include "platform/Exceptions.h"
#include "platform/UWholeFileWriter.h"
#include "shell/UFileUtil.h"
#include "shell/URegistryUtil.h"
#include "shell/UVersionUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

QString GetOSVersionText()
{
    // The kernel version is split at dots and dashes, and a missing or non-numeric part reads as
    // 0: "5.15.0-91" gives major 5, minor 15, build 0.
    const QStringList kernel = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[.-]")));
    const int major = kernel.value(0).toInt();
    const int minor = kernel.value(1).toInt();
    const int build = kernel.value(2).toInt();
    // The edition comes from the CPU architecture name: any name containing "64" counts as 64-bit.
    const QString edition = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"))
        ? QStringLiteral("64-bit Edition")
        : QStringLiteral("32-bit Edition");
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(QSysInfo::prettyProductName())
        .arg(major)
        .arg(minor)
        .arg(build)
        .arg(edition);
}

bool IsOS64Bit()
{
    return GetOSVersionText().contains(QLatin1String("64"));
}

QString GetOSArch()
{
    return IsOS64Bit() ? QStringLiteral("x64") : QStringLiteral("x86");
}

QString GetAppArch()
{
    // This is decided at compile time by the pointer size of this build, so a 32-bit build reports
    // x86 even on a 64-bit system.
    return sizeof(void *) == 8 ? QStringLiteral("x64") : QStringLiteral("x86");
}

QString GetAppVersionText()
{
    return GetFileVersionText(GetAppFileName()) + QStringLiteral(" (") + GetAppArch() + QLatin1Char(')');
}

QString GetExeArch(const QString &fileName)
{
    QFile f(fileName);
    // An empty name or an unreadable file falls back to x86, so the function never raises.
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("x86");
    const QByteArray head = f.read(64);
    // ELF: the byte after the four-byte magic is the file class, and 2 marks 64-bit objects.
    if (head.size() >= 5
        && head.startsWith("\x7F"
                           "ELF"))
        return head.at(4) == 2 ? QStringLiteral("x64") : QStringLiteral("x86");
    if (head.size() >= 64 && head.startsWith("MZ")) {
        // Bytes 60 to 63 of the DOS header hold the little-endian offset of the PE signature. The
        // top byte is widened to quint32 before its 24-bit shift.
        const quint32 peOffset =
            quint8(head[60]) | quint8(head[61]) << 8 | quint8(head[62]) << 16 | quint32(quint8(head[63])) << 24;
        if (f.seek(peOffset)) {
            const QByteArray pe = f.read(6);
            if (pe.size() == 6 && pe.startsWith(QByteArray("PE\0\0", 4))) {
                // The machine field follows the four signature bytes and is read little-endian;
                // only the two values tested here count as 64-bit.
                const int machine = quint8(pe[4]) | quint8(pe[5]) << 8;
                if (machine == 0x8664 || machine == 0xAA64)
                    return QStringLiteral("x64");
            }
        }
    }
    return QStringLiteral("x86");
}

namespace {
QString officeKey()
{
    // Both stored paths live under a key named after the executable's base name, so a copy under
    // another name reads its own values.
    return QStringLiteral("Software\\Kelvaron\\") + GetFileBaseName(GetAppFileName());
}
}

QString GetAccessPath()
{
    return ReadUserRegString(officeKey(), QStringLiteral("AccessPath"));
}
QString GetExcelPath()
{
    return ReadUserRegString(officeKey(), QStringLiteral("ExcelPath"));
}

QString GetAccessVersion()
{
    const QString path = GetAccessPath();
    // An empty stored path gives an empty version, not the file-not-found text that
    // GetFileVersionBuild would return.
    return path.isEmpty() ? QString() : GetFileVersionBuild(path);
}

QString GetExcelVersion()
{
    const QString path = GetExcelPath();
    return path.isEmpty() ? QString() : GetFileVersionBuild(path);
}

QString GetAccessArch()
{
    // An empty stored path makes GetExeArch answer x86.
    return GetExeArch(GetAccessPath());
}
QString GetExcelArch()
{
    return GetExeArch(GetExcelPath());
}

QString GetAppDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        return QString();
    QDir().mkpath(folder);
    // Trailing slashes are dropped, but a lone "/" is kept, so only the root path can end with a
    // separator.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString GetMyDocumentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        return QString();
    QDir().mkpath(folder);
    return folder;
}

QString GetAppDataSubFolder(const QString &folderName)
{
    const QString folder = GetAppDataFolder() + QLatin1Char('/') + folderName;
    // An existing folder is accepted as it is. mkdir creates a single level, so a folderName
    // containing slashes needs its parent folders to exist already.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw Exception(QStringLiteral("Cannot create \"%1\"").arg(QDir::toNativeSeparators(folder)));
    return folder + QLatin1Char('/');
}

QString GetExceptionLogFile(const QString &folderName)
{
    return GetAppDataSubFolder(folderName) + QStringLiteral("exception.log");
}

QString GetSystemLanguage(const QLocale &locale)
{
    QString text = QLocale::languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        text += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    // The name is capped at 255 characters.
    return text.left(255);
}

QChar GetDecimalSeparator(const QLocale &locale)
{
    const QString sep = locale.decimalPoint();
    // The separator falls back to '.' when the locale gives no decimal point text; otherwise only
    // its first character is kept.
    return sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
}

QString RunCommandOutput(const QString &command, const QString &workingFolder)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard input is forwarded, so a command that reads input reads this process's own input.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
#ifdef Q_OS_WIN
    process.setProgram(QStringLiteral("cmd.exe"));
    // The native argument passes the command text to cmd.exe unquoted, so its quoting and
    // metacharacters reach cmd as written.
    process.setNativeArguments(QStringLiteral("/C ") + command);
#else
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
#endif
    process.start();
    // The wait has no time limit; a command that cannot be started, such as one whose shell is
    // missing, gives an empty string.
    if (!process.waitForStarted(-1))
        return QString();
    QByteArray output;
    // Output is drained while the process runs, so a full pipe cannot stall it. The read after
    // waitForFinished collects whatever arrived at the end.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        output += process.readAll();
    }
    process.waitForFinished(-1);
    output += process.readAll();
    // The output is decoded as local 8-bit text.
    return QString::fromLocal8Bit(output);
}

namespace {
// Linux: the kernel's socket tables; state 0A is LISTEN.
bool listeningInProcTable(const QString &table, int port, bool *readable)
{
    QFile f(table);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *readable = true;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Row 0 is the column header. In each later row, column 1 is the local address:port with the
    // port in hex (":1F90" is 8080), and column 3 is the state.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cols = lines.at(i).simplified().split(' ');
        if (cols.size() < 4 || cols.at(3) != "0A")
            continue;
        const QByteArray local = cols.at(1);
        const qsizetype colon = local.lastIndexOf(':');
        bool ok = false;
        if (colon >= 0 && local.mid(colon + 1).toInt(&ok, 16) == port && ok)
            return true;
    }
    return false;
}
}

bool IsPortListening(int port)
{
    bool readable = false;
    // tcp6 is read only when tcp has no match. readable stays true once either table has opened,
    // even if neither lists the port, and then netstat is not run.
    if (listeningInProcTable(QStringLiteral("/proc/net/tcp"), port, &readable)
        || listeningInProcTable(QStringLiteral("/proc/net/tcp6"), port, &readable))
        return true;
    if (readable)
        return false;
    // No socket tables: ask netstat, matching the port exactly.
    const QString out = RunCommandOutput(QStringLiteral("netstat -an"), QDir::rootPath());
    // The port must be preceded by ':' or '.' and followed by white space, so port 80 does not
    // match ":8080 ".
    const QRegularExpression re(QStringLiteral("[:.]%1\\s.*LISTEN").arg(port));
    return re.match(out).hasMatch();
}

void AddToUserPath(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // The file lives in the environment.d folder under the user's generic config location.
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/environment.d");
    const QString file = dir + QStringLiteral("/60-quorvane-path.conf");
    QString current;
    {
        QFile f(file);
        // A missing file reads as empty; an existing file that cannot be opened raises before
        // anything is written.
        if (f.open(QIODevice::ReadOnly))
            current = QString::fromLocal8Bit(f.readAll()).trimmed();
        else if (f.exists())
            // Rewriting a file we could not read would drop what it lists.
            throw EInOutError(
                QStringLiteral("Unable to read %1: %2").arg(QDir::toNativeSeparators(file), f.errorString()));
    }
    const QString prefix = QStringLiteral("PATH=");
    // Only content that begins with PATH= is kept. Anything else is replaced by a fresh single
    // line.
    QString value = current.startsWith(prefix) ? current.mid(prefix.size()) : QString();
    // Whole entries: a folder that merely begins another one's path is still missing.
    if (!value.split(QLatin1Char(':')).contains(folder)) {
        // A new list starts with ${PATH}, so the existing search path is referenced ahead of the
        // folder: for /opt/q/bin the line becomes PATH=${PATH}:/opt/q/bin.
        value = value.isEmpty() ? QStringLiteral("${PATH}:") + folder : value + QLatin1Char(':') + folder;
        const auto unable = [&file](const QString &reason) {
            return EInOutError(QStringLiteral("Unable to write to %1: %2").arg(QDir::toNativeSeparators(file), reason));
        };
        if (!QDir().mkpath(dir))
            throw unable(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(dir)));
        // Replaced whole or not at all: a write cut short must not lose the
        // folders already listed.
        const QString reason =
            TWholeFileWriter::TrySave(file, (prefix + value + QLatin1Char('\n')).toLocal8Bit(), TSaveRules::OwnFile());
        // TrySave returns an empty text on success and the failure reason otherwise, and that
        // reason becomes the EInOutError message.
        if (!reason.isEmpty())
            throw unable(reason);
    }
    // This process keeps its own search path and gains the folder.
    QByteArray path = qgetenv("PATH");
    // The live PATH is checked separately, so this process gains the folder even when the file
    // already listed it. Entries are split by the platform's list separator.
    if (!QString::fromLocal8Bit(path).split(QDir::listSeparator()).contains(folder)) {
        if (!path.isEmpty())
            path += QDir::listSeparator().toLatin1();
        // encodeName gives the folder name as bytes in the file system's encoding.
        path += QFile::encodeName(folder);
        qputenv("PATH", path);
    }
}
