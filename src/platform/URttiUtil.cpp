/*
 * Builds objects from class names. Creator functions are registered in a hash keyed by the
 * qualified name, often from static initialisers. CreateObjectByName looks a name up and calls its
 * creator; an unknown name is passed to the optional error logger and then thrown as Exception.
 * Demangle turns a mangled C++ type name into its bare class name.
 */
#include "platform/URttiUtil.h"

#include <QHash>
#include <cstdlib>
#include <cxxabi.h>

namespace {
// Function-local so registrations from other translation units' static
// initialisers always find it constructed.
QHash<QString, TRttiUtil::Creator> &registry()
{
    static QHash<QString, TRttiUtil::Creator> map;
    return map;
}
void (*g_errorLogger)(const QString &) = nullptr;
}

void TRttiUtil::SetErrorLogger(void (*logger)(const QString &))
{
    g_errorLogger = logger;
}

void TRttiUtil::RegisterClassType(const QString &qualifiedName, Creator creator)
{
    // Registering a name a second time replaces the earlier creator.
    registry().insert(qualifiedName, std::move(creator));
}

bool TRttiUtil::IsRegistered(const QString &qualifiedName)
{
    return registry().contains(qualifiedName);
}

TObject *TRttiUtil::CreateObjectByName(const QString &qualifiedName)
{
    const auto it = registry().constFind(qualifiedName);
    if (it == registry().constEnd()) {
        const QString text = QStringLiteral("Can not find class type: ") + qualifiedName;
        // The logger is called before the throw, so the failure is recorded even when a caller
        // catches the exception.
        if (g_errorLogger)
            g_errorLogger(text);
        throw Exception(text);
    }
    return (*it)();
}

TObject *TRttiUtil::CreateComponentByName(const QString &qualifiedName, TObject *)
{
    // Components are created without owner everywhere; the caller owns them.
    return CreateObjectByName(qualifiedName);
}

QString TRttiUtil::Demangle(const char *mangled)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails, the mangled text is used as it is. __cxa_demangle returns a buffer
    // from malloc, which is why free releases it, and free ignores a null pointer.
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    // Namespaces are stripped, so "app::TForm" gives "TForm".
    const int colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}
