/*
 * Opens the logon window the way the application does, with two proxy factories linked through a
 * type-change notifier, and gives tests helpers that fill and read the embedded form's controls by
 * object name. The constructor registers the logon forms, points the notifier at both proxies,
 * then opens the window. Calling open again builds a fresh window on the same proxies and
 * notifier. Every lookup goes through the window's current logon form, so choose changes which
 * form the helpers reach.
 */
#pragma once
// The logon window as the application object opens it: the two proxies, the
// type-change notifier and the window on them. Helpers fill the embedded
// form's controls by their names, as a user would.
#include "db/UDBLogon.h"
#include "db/UDBLogonOption.h"
#include "db/UDBObjectFactory.h"
#include "db/USSHConnection.h"
#include "gui/UFormControls.h"
#include "lob/UMultipleProxyLobObjectFactory.h"
#include "lob/UQuorvaneDBTypeChangeNotifier.h"
#include "platform/dac/UniConnection.h"
#include "shell/UCryptUtil.h"
#include "shell/URegistryUtil.h"
#include "support/ScriptedPrompts.h"
#include "ui/logon/UDBLogonForm.h"
#include "ui/logon/ULogonFormRegistry.h"
#include "ui/logon/USwitchableDBLogonForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

struct LogonWindowFixture {
    TMultipleProxyDBObjectFactory db;
    TMultipleProxyLobObjectFactory lob;
    TQuorvaneDBTypeChangeNotifier notifier;
    std::unique_ptr<TSwitchableDBLogonForm> window;

    LogonWindowFixture()
    {
        RegisterLogonForms();
        notifier.SetDBObjectFactory(&db);
        notifier.SetLobObjectFactory(&lob);
        open();
    }
    ~LogonWindowFixture()
    {
        // The window is destroyed before any logoff. Each type in DBTypeNames is then selected in
        // turn on the proxy, so the logon of every type gets its Logoff.
        window.reset();
        for (const QString &type : TSwitchableDBLogonForm::DBTypeNames()) {
            db.SetDBType(type);
            db.GetDBLogon()->Logoff();
        }
    }

    // A new window, as the next "Log On" opens it.
    void open()
    {
        // Resetting first destroys the old window before the new one is built, so two windows
        // never exist at the same time.
        window.reset();
        window = std::make_unique<TSwitchableDBLogonForm>();
        window->SetDBObjectFactory(&db);
        window->SetDBTypeChangeNotifier(&notifier);
        window->show();
    }
    void choose(const QString &type) { window->cbbDBType->setCurrentText(type); }
    TDBLogonForm *form() const { return window->CurrentLogonForm(); }
    TUniConnection *connection() const { return db.GetConnection(); }
    TSSHConnection *tunnel() const { return db.GetDBLogon()->GetSSHConnection(); }
    TDBLogonOption *option() const { return db.GetDBLogon()->GetLogonOption(); }
    QStringList saved() const
    {
        QStringList list;
        option()->GetSavedServers(list);
        return list;
    }

    template <class T>
    T *control(const QString &name) const
    {
        // findChild searches recursively below the current form. A missing name aborts the whole
        // test program through qFatal, not just this test.
        T *found = form()->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // Text edits, editable combo boxes and spin boxes by name.
    void set(const QString &name, const QString &text) const
    {
        QObject *object = form()->findChild<QObject *>(name);
        // An editable combo box takes free text, while a fixed one selects the matching item.
        // findText gives -1 for an unknown text, which clears the selection. Non-numeric text sets
        // a spin box to 0.
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            edit->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(object); combo && combo->isEditable())
            combo->setEditText(text);
        else if (combo)
            combo->setCurrentIndex(combo->findText(text));
        else if (auto *spin = qobject_cast<QSpinBox *>(object))
            spin->setValue(text.toInt());
        else
            qFatal("no text control %s", qPrintable(name));
    }
    void check(const QString &name, bool on) const { control<QCheckBox>(name)->setChecked(on); }
    void pick(const QString &name, int index) const
    {
        // A radio group with that name takes precedence; otherwise the name must belong to a combo
        // box.
        if (auto *group = form()->findChild<TRadioGroup *>(name))
            group->SetItemIndex(index);
        else
            control<QComboBox>(name)->setCurrentIndex(index);
    }
    QString status() const { return control<QLabel>(QStringLiteral("lblConnect"))->text(); }
    QColor statusColour() const
    {
        return control<QLabel>(QStringLiteral("lblConnect"))->palette().color(QPalette::WindowText);
    }
    QString focused() const
    {
        QWidget *focus = window->focusWidget();
        // Returns an empty string when no widget in the window has the focus.
        return focus ? focus->objectName() : QString();
    }
    // The stored password text of a saved logon.
    QString storedPassword(const QString &server) const
    {
        return ReadRegString(option()->GetServerKey(server), QStringLiteral("Password"));
    }
};

// Colours that tests compare with statusColour.
inline const QColor kGreen(0, 128, 0);
inline const QColor kRed(255, 0, 0);
