/*
 * Builds the logon dialog that embeds the logon form of the database type picked in the list. Once
 * both the factory and the type-change notifier are set, each type change does four things: it
 * detaches the current form, tells the notifier the new type, takes the factory's logon form, and
 * reparents that form into the panel with a rebuilt tab order. Connect delegates to the embedded
 * form and closes the dialog only when the factory's connection is open. InstallLogonWindow
 * registers the forms and installs a callback that runs this dialog modally for each logon.
 */
#include "ui/logon/USwitchableDBLogonForm.h"

#include "db/UDBLogon.h"
#include "db/UDBObjectFactory.h"
#include "db/UDBTypeChangeNotifier.h"
#include "gui/UCommandGuard.h"
#include "gui/UPromptService.h"
#include "lob/UQuorvane.h"
#include "platform/dac/UniConnection.h"
#include "ui/logon/UDBLogonForm.h"
#include "ui/logon/ULogonFormRegistry.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const QStringList &TSwitchableDBLogonForm::DBTypeNames()
{
    // The list shows the types in this order, and index 0 (Access) is selected when the dialog
    // opens.
    static const QStringList names = {
        QStringLiteral("Access"), QStringLiteral("DB2"),        QStringLiteral("MySQL"),
        QStringLiteral("Oracle"), QStringLiteral("PostgreSQL"), QStringLiteral("SQL Server"),
        QStringLiteral("SQLite"), QStringLiteral("DBF"),        QStringLiteral("ODBC")};
    return names;
}

TSwitchableDBLogonForm::TSwitchableDBLogonForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SwitchableDBLogonForm"));
    setWindowTitle(QStringLiteral("Quorvane Logon"));

    lblDBType = new QLabel(QStringLiteral("Database Type"), this);
    lblDBType->setObjectName(QStringLiteral("lblDBType"));
    cbbDBType = new QComboBox(this);
    cbbDBType->setObjectName(QStringLiteral("cbbDBType"));
    cbbDBType->addItems(DBTypeNames());
    cbbDBType->setCurrentIndex(0);
    cbbDBType->setMinimumWidth(145);
    lblDBType->setBuddy(cbbDBType);
    // The combo's accessible name is taken from its label's text.
    cbbDBType->setAccessibleName(lblDBType->text());

    pnlDBLogon = new QFrame(this);
    pnlDBLogon->setObjectName(QStringLiteral("pnlDBLogon"));
    pnlDBLogon->setFrameShape(QFrame::StyledPanel);
    pnlDBLogon->setAccessibleName(QStringLiteral("Logon"));
    // The designed width; the height follows the chosen form, so a short
    // form leaves no empty area.
    pnlDBLogon->setMinimumWidth(402);
    auto *panelLayout = new QVBoxLayout(pnlDBLogon);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    btConnect = new QPushButton(QStringLiteral("Connect"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    auto *typeRow = new QHBoxLayout;
    typeRow->addStretch(1);
    typeRow->addWidget(lblDBType);
    typeRow->addWidget(cbbDBType);
    typeRow->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btConnect);
    buttons->addWidget(btCancel);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(typeRow);
    layout->addWidget(pnlDBLogon, 1);
    layout->addLayout(buttons);
    // The starting tab chain. ShowCurrentLogonForm rebuilds it with the embedded form's fields in
    // the middle.
    setTabOrder(cbbDBType, pnlDBLogon);
    setTabOrder(pnlDBLogon, btConnect);
    setTabOrder(btConnect, btCancel);
    setTabOrder(btCancel, btnHelp);

    GuardedConnect(cbbDBType, &QComboBox::currentIndexChanged, this, [this] { cbbDBTypeChange(); });
    GuardedConnect(
        btConnect, &QPushButton::clicked, this, [this] { btConnectClick(); }, QStringLiteral("Cannot Connect."));
    // Cancel only rejects; Execute then reports from the connection state, not from the dialog
    // result.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    GuardedConnect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

TSwitchableDBLogonForm::~TSwitchableDBLogonForm()
{
    // The logon forms outlive the window: their logon objects own them.
    detachLogonForm();
}

void TSwitchableDBLogonForm::SetDBObjectFactory(TMultipleProxyDBObjectFactory *factory)
{
    // The two setters can run in either order: whichever runs second, once both are set, shows the
    // form.
    m_factory = factory;
    if (m_factory && m_notifier)
        ShowCurrentLogonForm();
}

void TSwitchableDBLogonForm::SetDBTypeChangeNotifier(TDBTypeChangeNotifier *notifier)
{
    m_notifier = notifier;
    if (m_factory && m_notifier)
        ShowCurrentLogonForm();
}

void TSwitchableDBLogonForm::detachLogonForm()
{
    // With nothing embedded there is nothing to detach.
    if (!m_embedded)
        return;
    m_embedded->hide();
    pnlDBLogon->layout()->removeWidget(m_embedded);
    // Without a parent the form is no longer deleted along with the panel or the dialog.
    m_embedded->setParent(nullptr);
    m_embedded = nullptr;
}

void TSwitchableDBLogonForm::ShowCurrentLogonForm()
{
    detachLogonForm();
    // The notifier hears the new type before the factory's logon form is read.
    m_notifier->DBTypeChanged(cbbDBType->currentText());
    IDBLogonForm *logonForm = m_factory->GetDBLogon()->GetLogonForm();
    auto *form = dynamic_cast<TDBLogonForm *>(logonForm);
    // A logon form that is not a TDBLogonForm widget cannot be embedded, so the error names the
    // chosen type.
    if (!form)
        throw Exception(
            QStringLiteral("The logon form of %1 is not a logon window form.").arg(cbbDBType->currentText()));
    form->hide();
    // Qt::Widget turns the form into a plain child of the panel instead of a separate window. It
    // stays hidden until it sits in the layout.
    form->setParent(pnlDBLogon, Qt::Widget);
    form->SetFormUseMode(fumSwitchLogon);
    form->setAccessibleName(form->windowTitle());
    pnlDBLogon->layout()->addWidget(form);
    m_embedded = form;
    form->show();
    // A reparented form's fields join the end of the tab chain: they go back
    // between the type list and the window's buttons.
    QList<QWidget *> fields;
    // The whole focus chain is walked once, from the type list back round to it, keeping the
    // focusable descendants of the form in chain order.
    for (QWidget *w = cbbDBType->nextInFocusChain(); w != cbbDBType; w = w->nextInFocusChain())
        if (form->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            fields << w;
    QWidget *previous = cbbDBType;
    for (QWidget *w : std::as_const(fields)) {
        setTabOrder(previous, w);
        previous = w;
    }
    // Connect, Cancel and Help follow the last field. With no focusable fields, the chain goes
    // straight from the type list to Connect.
    setTabOrder(previous, btConnect);
    setTabOrder(btConnect, btCancel);
    setTabOrder(btCancel, btnHelp);
    // The dialog resizes so its height follows the embedded form.
    adjustSize();
    update();
}

bool TSwitchableDBLogonForm::Execute()
{
    // exec's result is not used. With no factory, Execute returns false.
    exec();
    TUniConnection *connection = m_factory ? m_factory->GetConnection() : nullptr;
    return connection && connection->Connected();
}

void TSwitchableDBLogonForm::cbbDBTypeChange()
{
    if (m_factory && m_notifier)
        ShowCurrentLogonForm();
}

void TSwitchableDBLogonForm::btConnectClick()
{
    // Nothing is embedded until both the factory and the notifier are set, so Connect does nothing
    // before that.
    if (!m_embedded)
        return;
    // The embedded form as the user sees it: no re-initialisation.
    m_embedded->DoConnectClick();
    TUniConnection *connection = m_factory->GetConnection();
    // A failed connect leaves the dialog open for another try.
    if (connection && connection->Connected())
        accept();
}

void TSwitchableDBLogonForm::btnHelpClick()
{
    // The help topic is chosen by the type name shown in the list.
    TDBLogonForm::OpenHelpTopic(this, TDBLogonForm::HelpTopic(cbbDBType->currentText()));
}

void InstallLogonWindow()
{
    RegisterLogonForms();
    TQuorvane::SetLogonDialog([](TDBObjectFactory *factory, TDBTypeChangeNotifier *notifier) {
        // Only the multiple proxy factory can switch forms by type, so any other factory throws.
        auto *proxy = dynamic_cast<TMultipleProxyDBObjectFactory *>(factory);
        if (!proxy)
            throw Exception(QStringLiteral("The logon window needs the multiple database object factory."));
        // The dialog lives for one logon call, and its destructor detaches the embedded form
        // before the panel goes.
        TSwitchableDBLogonForm form;
        form.SetDBObjectFactory(proxy);
        form.SetDBTypeChangeNotifier(notifier);
        return form.Execute();
    });
}
