#pragma once
// Creates a new, empty Access database file.
#include "platform/TObject.h"

#include <QString>

class TAccessCreator : public TObject {
public:
    TAccessCreator(const QString &fileName, const QString &userName, const QString &password);

    QString FileName;
    QString UserName;
    QString Password;

    // The OLE DB connection string the Access engine is asked to create the
    // file with (ACE 12.0 for .accdb, Jet 4.0 otherwise).
    QString ConnectionString() const;

    // Writes the new file, or raises Exception "<reason>  Access file: <file>".
    void CreateDatabase();
};
