#pragma once
// Facts about the machine, the per-user folders the program writes to, and
// running a shell command.
#include <QChar>
#include <QLocale>
#include <QString>

// "<system name> (Version <major>.<minor>, Build <build>, <32|64>-bit Edition)".
QString GetOSVersionText();
bool IsOS64Bit();
QString GetOSArch();
// The architecture this program was built for: "x64" or "x86".
QString GetAppArch();
// The program's version text followed by " (<arch>)".
QString GetAppVersionText();
// "x64" for a 64-bit executable (ELF or PE), "x86" for anything else; never raises.
QString GetExeArch(const QString &fileName);
QString GetAccessPath();
QString GetExcelPath();
QString GetAccessVersion();
QString GetExcelVersion();
QString GetAccessArch();
QString GetExcelArch();

// The user's application-data folder (created when missing), no trailing separator.
QString GetAppDataFolder();
// The user's documents folder (created when missing).
QString GetMyDocumentsFolder();
// GetAppDataFolder + "/" + name + "/", the folder created (one level) when
// missing; raises Exception "Cannot create "<path>"" when that fails.
QString GetAppDataSubFolder(const QString &folderName);
// GetAppDataSubFolder(folderName) + "exception.log".
QString GetExceptionLogFile(const QString &folderName);

// Language name of the locale, for example "English (United States)".
QString GetSystemLanguage(const QLocale &locale = QLocale::system());
QChar GetDecimalSeparator(const QLocale &locale = QLocale::system());

// Runs the command through the shell ("/bin/sh -c", "cmd.exe /C" on Windows)
// in the working folder and gives all it wrote to standard output and standard
// error; "" when it cannot be started.
QString RunCommandOutput(const QString &command, const QString &workingFolder);
// True when a TCP socket of this machine listens on exactly that port.
bool IsPortListening(int port);
// Adds the folder to the user's search path (a line in the user's
// environment.d) and to this process's PATH, unless it is already there.
// Raises EInOutError "Unable to write to <file>: ..." when the line cannot be
// stored; the file then keeps what it held.
void AddToUserPath(const QString &folder);
