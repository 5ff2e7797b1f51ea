#pragma once
// Class registry: creates adapter objects by their unit-qualified name
// ("UMsSqlDBHelper.TMsSqlDBHelper") so shared code never names them.
#include "platform/Exceptions.h"
#include "platform/TObject.h"

#include <QString>
#include <functional>
#include <memory>
#include <typeinfo>

class TRttiUtil {
public:
    using Creator = std::function<TObject *()>;

    static void RegisterClassType(const QString &qualifiedName, Creator creator);
    template <class T>
    static bool RegisterClassType(const QString &qualifiedName)
    {
        RegisterClassType(qualifiedName, [] { return static_cast<TObject *>(new T()); });
        return true;
    }
    static bool IsRegistered(const QString &qualifiedName);

    // Raises "Can not find class type: <name>" (also logged) when unknown.
    static TObject *CreateObjectByName(const QString &qualifiedName);
    static TObject *CreateComponentByName(const QString &qualifiedName, TObject *owner = nullptr);

    // Returns the object as T, or frees it and raises the cast error.
    template <class T>
    static T *CastAs(TObject *object, const QString &staticTypeName = QStringLiteral("TObject"))
    {
        if (auto *typed = dynamic_cast<T *>(object))
            return typed;
        const QString real = object ? object->ClassName() : QStringLiteral("nil");
        delete object;
        throw Exception(QStringLiteral("Cast Error: %1 to %2, Real type: %3")
                            .arg(staticTypeName, Demangle(typeid(T).name()), real));
    }
    template <class T>
    static T *CreateObjectAs(const QString &qualifiedName)
    {
        return CastAs<T>(CreateObjectByName(qualifiedName), QStringLiteral("TObject"));
    }
    template <class T>
    static T *CreateComponentAs(const QString &qualifiedName, TObject *owner = nullptr)
    {
        return CastAs<T>(CreateComponentByName(qualifiedName, owner), QStringLiteral("TComponent"));
    }

    static QString Demangle(const char *mangled);
    // Set by the logging unit so lookup failures reach the "Global" logger.
    static void SetErrorLogger(void (*logger)(const QString &));
};

// Registers a class under its qualified name during static initialisation:
//   QV_REGISTER_CLASS(UMsSqlDBHelper, TMsSqlDBHelper)
#define QV_REGISTER_CLASS(Unit, Class)                                                                                 \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool qv_registered_##Class =                                                                \
        TRttiUtil::RegisterClassType<Class>(QStringLiteral(#Unit "." #Class));                                         \
    }
