#pragma once
#include <QString>

// Creates a new, empty Access database file; always true, failures raise.
bool CreateAccessDatabase(const QString &fileName, const QString &userName, const QString &password);
