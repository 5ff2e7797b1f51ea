#pragma once
// The logon window: the list of database types and, below it, the chosen
// type's logon form embedded in a panel, with Connect, Cancel and Help.
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TDBLogonForm;
class TDBTypeChangeNotifier;
class TMultipleProxyDBObjectFactory;

class TSwitchableDBLogonForm : public QDialog {
    Q_OBJECT
public:
    explicit TSwitchableDBLogonForm(QWidget *parent = nullptr);
    ~TSwitchableDBLogonForm() override;

    // Neither is owned. As soon as both are set, the chosen type's form shows.
    void SetDBObjectFactory(TMultipleProxyDBObjectFactory *factory);
    void SetDBTypeChangeNotifier(TDBTypeChangeNotifier *notifier);
    void ShowCurrentLogonForm();
    // Modal; true when the factory's connection is open afterwards.
    bool Execute();

    // The form embedded now, or nullptr.
    TDBLogonForm *CurrentLogonForm() const { return m_embedded; }

    QLabel *lblDBType = nullptr;
    QComboBox *cbbDBType = nullptr;
    QFrame *pnlDBLogon = nullptr;
    QPushButton *btConnect = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    void cbbDBTypeChange();
    void btConnectClick();
    void btnHelpClick();

    // The types in the order of the list.
    static const QStringList &DBTypeNames();

private:
    void detachLogonForm();

    TDBTypeChangeNotifier *m_notifier = nullptr;
    TMultipleProxyDBObjectFactory *m_factory = nullptr;
    TDBLogonForm *m_embedded = nullptr;
};

// Registers the nine logon forms and installs the logon window as the
// application object's interactive logon.
void InstallLogonWindow();
