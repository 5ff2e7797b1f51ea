#include "db/adapters/access/UAccessCreator.h"

#include "platform/Exceptions.h"

#include <QFileInfo>

TAccessCreator::TAccessCreator(const QString &fileName, const QString &userName, const QString &password)
    : FileName(fileName), UserName(userName), Password(password)
{
}

QString TAccessCreator::ConnectionString() const
{
    const QString provider = QFileInfo(FileName).suffix().toLower() == QLatin1String("accdb")
        ? QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;")
        : QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;");
    QString result = provider + QStringLiteral("Data Source=") + FileName;
    // The user name goes only with a password.
    if (!Password.isEmpty())
        result += QStringLiteral(";User ID=") + UserName + QStringLiteral(";Jet OLEDB:Database Password=") + Password;
    return result;
}

void TAccessCreator::CreateDatabase()
{
    // Only the Windows Access database engine (ADOX over Jet/ACE) can write a
    // new Access file; there is no such engine here, so say so rather than
    // leave the user with a missing or broken file.
    const QString reason =
        QStringLiteral("Creating a new Access database file needs the Microsoft Access database engine "
                       "(Jet 4.0 or ACE 12.0), which is available on Windows only. "
                       "Create the file with Access on Windows, or choose an existing file.");
    throw Exception(reason + QStringLiteral("  Access file: ") + FileName);
}
