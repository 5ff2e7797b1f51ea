/*
 * Sets up the application object: it creates the multi-database proxy factories and the program's
 * command-line processor, and runs logon through a dialog installed at run time. Logon ties both
 * proxies to one notifier, so a type picked in the dialog reaches both of them.
 */
#include "lob/UQuorvane.h"
#include "db/UDBObjectFactory.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvaneCmdLineProcessor.h"
#include "lob/UQuorvaneDBTypeChangeNotifier.h"
#include "platform/URttiUtil.h"

#include <memory>
#include <typeinfo>

namespace {
// A function-local static: the dialog exists from first use and stays empty until SetLogonDialog
// fills it.
TQuorvane::TLogonDialog &logonDialog()
{
    static TQuorvane::TLogonDialog dialog;
    return dialog;
}
}

namespace {
// The cast of a factory to the proxy class; raises the cast error on another class.
template <class T>
T *castFactory(TObject *factory, const QString &staticType)
{
    // A null factory fails the cast too, and is reported as "nil".
    if (auto *typed = dynamic_cast<T *>(factory))
        return typed;
    throw Exception(QStringLiteral("Cast Error: %1 to %2, Real type: %3")
                        .arg(staticType, TRttiUtil::Demangle(typeid(T).name()),
                             factory ? factory->ClassName() : QStringLiteral("nil")));
}
}

void TQuorvane::SetLogonDialog(TLogonDialog dialog)
{
    logonDialog() = std::move(dialog);
}

TVarnell *TQuorvane::Instance()
{
    // The object is built only when none exists yet, so every call returns the same application.
    if (!AppInstance)
        Construct<TQuorvane>();
    return VarnellInstance();
}

TDBObjectFactory *TQuorvane::CreateDBObjectFactory()
{
    return new TMultipleProxyDBObjectFactory();
}

TLobObjectFactory *TQuorvane::CreateLobObjectFactory()
{
    return new TMultipleProxyLobObjectFactory();
}

TCmdLineProcessor *TQuorvane::CreateCmdLineProcessor()
{
    return new TQuorvaneCmdLineProcessor();
}

bool TQuorvane::Logon()
{
    // The connection stays open while the dialog shows: the dialog decides.
    auto notifier = std::make_unique<TQuorvaneDBTypeChangeNotifier>();
    notifier->SetDBObjectFactory(
        castFactory<TMultipleProxyDBObjectFactory>(DBObjectFactory.get(), QStringLiteral("TDBObjectFactory")));
    notifier->SetLobObjectFactory(
        castFactory<TMultipleProxyLobObjectFactory>(LobObjectFactory.get(), QStringLiteral("TLobObjectFactory")));
    // Both casts come first, so a factory of the wrong class raises before the missing-dialog
    // error can.
    if (!logonDialog())
        throw Exception(QStringLiteral("The logon dialog is not available in this build."));
    // The notifier lives only for this call: the unique_ptr destroys it once the dialog returns.
    return logonDialog()(VarnellInstance()->DBObjectFactory.get(), notifier.get());
}
