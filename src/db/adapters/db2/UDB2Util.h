#pragma once
// The folder of the DB2 CLI driver: remembered per user, and its bin folder
// put on the user's search path.
#include "platform/Exceptions.h"

#include <QString>

// "CLIDriverFolder" of "Software\Kelvaron\DB2List" (created empty when missing).
QString LoadCLIDriverFolder();
// Raises ERegistryException when the store cannot be written.
void SaveCLIDriverFolder(const QString &folder);

// The message the set-up shows for a blank folder.
QString CLIDriverFolderMissingMessage();

// What the set-up dialog's OK does: refuses a blank folder (false, with the
// message in *error), otherwise adds <folder>/bin to the user's search path
// and stores the folder as typed. A search path or setting that cannot be
// written raises, naming the file.
bool ConfigureCLIDriverFolder(const QString &folder, QString *error = nullptr);
