#pragma once
// The base of the nine logon forms: the connect sequence, the status texts
// and colours, the recent-logons list and the help topic. A form shows its
// type's logon settings as controls and moves them to and from the option;
// it stands alone as a modal dialog or sits embedded in the logon window
// with its own connect and help buttons and status label hidden.
#include "db/UDBLogonFormIntf.h"
#include "db/UDBLogonOption.h"
#include "gui/UUIUtil.h"
#include "platform/Exceptions.h"
#include "platform/TObject.h"
#include "platform/URttiUtil.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TDropDownComboBox;

// Connected, but saving the logon failed: the connection stays open.
class ELogonNotSaved : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("ELogonNotSaved"); }
};

class TDBLogonForm : public QDialog, public TObject, public IDBLogonForm {
    Q_OBJECT
public:
    explicit TDBLogonForm(QWidget *parent = nullptr);
    ~TDBLogonForm() override;

    void SetConnection(TUniConnection *connection) override;
    void SetSSHConnection(TSSHConnection *tunnel) override { m_tunnel = tunnel; }
    void SetDBLogonOption(TDBLogonOption *option) override { m_option = option; }
    void SetFormUseMode(TFormUseMode mode) override;
    int ShowModal() override;

    TUniConnection *Connection() const { return m_connection; }
    TSSHConnection *SSHConnection() const { return m_tunnel; }
    TDBLogonOption *DBLogonOption() const { return m_option; }
    TFormUseMode FormUseMode() const { return m_useMode; }

    // TryConnect; a single logon closes when the connection is open. A logon
    // that connected but could not be saved is told as a warning.
    void DoConnectClick();
    // Validate, show "Connecting ...", connect and remember; a failure shows
    // "Cannot Connect." and raises the error with the type's hint. A logon
    // that connected but could not be saved raises ELogonNotSaved.
    void TryConnect();
    void ConnectAndRemember();
    // Connects without a database (for listing the server's databases); a
    // data-access error is shown and gives false.
    bool ConnectForDatabaseList();
    // Lists the saved logons and shows the last one used; one that cannot be
    // read is told as a warning and the form opens without it.
    void LoadRecentDatabases();
    void RecentDatabasesChange();
    // Fills the form from a saved logon; raises naming the logon and the store.
    void LoadSavedLogon(const QString &name);
    void HelpButtonClick();
    void ConnectButtonClick() { DoConnectClick(); }
    // The database list of the server forms, run when the list of combo drops
    // down: filled by listNames on a connection without a database, unless
    // the text is the one of the last fill.
    void DatabaseDropDown(QComboBox *combo, const std::function<QStringList(TUniConnection *)> &listNames);
    void FillDatabaseList(QComboBox *combo, const std::function<QStringList(TUniConnection *)> &listNames);
    bool DatabasesListed() const { return m_databasesListed; }
    QString LastListedDatabase() const { return m_lastListedDatabase; }
    // Whether the last LoadRecentDatabases showed a saved logon.
    bool RecentDatabasesListed() const { return m_recentListed; }

    bool HasSourceAndTarget() const;
    bool IsSourceConnection() const;
    bool IsTargetConnection() const;
    QString GetRoleName() const;

    void ShowConnecting();
    void ShowConnected();
    void ShowNotConnected();
    void ShowConnectFailed();
    void UpdateConnectCaption();
    void HideConnectControls();

    // The help topic of a type's name ("SQL Server" -> "mssql"), and opening
    // help/logon/<topic>_logon.html beside the program (a message when absent).
    static QString HelpTopic(const QString &typeName);
    static void OpenHelpTopic(QWidget *parent, const QString &topic);
    // The title of the form's input-check messages.
    static QString MessageTitle() { return QStringLiteral("Quorvane"); }

    // The adapter's part; run in this order around a connect.
    virtual void InitForm() = 0;
    virtual void Connect();
    virtual bool ValidateInput() = 0;
    virtual void BeforeConnect() {}
    virtual QString GetConnectErrorHint() { return QString(); }
    virtual void LoadFromOption() = 0;
    virtual void SaveToOption() = 0;

protected:
    // Embedded, Return and Escape belong to the window around the form: a
    // dialog's own handling would hide the form instead.
    void keyPressEvent(QKeyEvent *event) override;

    // An input-check failure: the message, the focus on the control, false.
    bool Refuse(QWidget *control, const QString &message);

    // Building blocks of the forms, top to bottom. Rows go to Rows() unless
    // another form layout is given; every input gets its label as buddy.
    QFormLayout *Rows() const { return m_rows; }
    QComboBox *AddRecentDatabasesRow();
    QLabel *AddRow(const QString &label, QWidget *field, QFormLayout *rows = nullptr, const QString &labelName = {});
    QLineEdit *AddEdit(const QString &label, const QString &name, const QString &text = {}, QFormLayout *rows = nullptr,
                       const QString &labelName = {});
    // An integer edit (empty allowed).
    QLineEdit *AddIntEdit(const QString &label, const QString &name, const QString &text, QFormLayout *rows = nullptr,
                          const QString &labelName = {});
    // A password edit with a "Save Password" box beside it.
    QLineEdit *AddPasswordRow(const QString &label, const QString &name,
                              const QString &checkName = QStringLiteral("chkSavePassword"),
                              QFormLayout *rows = nullptr);
    QCheckBox *AddCheck(const QString &text, const QString &name, bool checked, QFormLayout *rows = nullptr);
    // An editable database box whose list the server gives when it drops
    // down; a default name is its first item and its text.
    TDropDownComboBox *AddDatabaseBox(QWidget *parent, const QString &defaultName = {}, QFormLayout *rows = nullptr);
    // The recent logons; setDefaults fills the form when none is listed.
    void LoadRecentDatabasesOrDefaults(const std::function<void()> &setDefaults);
    // A logon to a server needs the server's name.
    bool ValidateServer(QLineEdit *server);
    // A port edit holds nothing (the type's default port) or a whole number
    // from 1 to 65535; anything else is refused, naming the text, before a
    // connect could reach another server on a default port.
    bool ValidatePort(QLineEdit *port);
    // The port text an option gets from an edit: the default for an empty one,
    // so the saved logon names the port it connected to.
    static QString PortOptionText(const QLineEdit *port, int fallback);
    // The connect and help buttons and the status label, at the bottom.
    void AddConnectControls();
    // A check box's state from an option's Boolean text, and back.
    static void ShowBool(QCheckBox *box, const QString &text);
    static QString BoolText(const QCheckBox *box);
    // The integer of a text; EConvertError when it is none.
    static QString IntText(const QString &text);
    // The integer shown for a port text, or the fallback when not a number.
    static QString PortText(const QString &text, int fallback);
    // The option as the form's own option class; raises the cast error otherwise.
    template <class T>
    T *OptionAs() const
    {
        if (auto *typed = dynamic_cast<T *>(m_option))
            return typed;
        throw Exception(
            QStringLiteral("Cast Error: TDBLogonOption to %1, Real type: %2")
                .arg(TRttiUtil::Demangle(typeid(T).name()), m_option ? m_option->ClassName() : QStringLiteral("nil")));
    }

    // The control of that name and class; raises when it is missing or of another class.
    template <class T>
    T *Find(const QString &name) const
    {
        QObject *found = FindRequiredComponent(const_cast<TDBLogonForm *>(this), name);
        if (auto *typed = qobject_cast<T *>(found))
            return typed;
        throw Exception(QStringLiteral("Cast Error: %1 to %2, Real type: %3")
                            .arg(name, QString::fromLatin1(T::staticMetaObject.className()),
                                 QString::fromLatin1(found->metaObject()->className())));
    }

private:
    TUniConnection *m_connection = nullptr;
    TSSHConnection *m_tunnel = nullptr;
    TDBLogonOption *m_option = nullptr;
    QLabel *m_lblConnect = nullptr;
    QPushButton *m_btnConnect = nullptr;
    QPushButton *m_btnHelp = nullptr;
    QComboBox *m_cbbRecent = nullptr;
    TFormUseMode m_useMode = fumConfig;
    bool m_recentListed = false;
    bool m_databasesListed = false;
    QString m_lastListedDatabase;
    bool m_recentBound = false;
    QVBoxLayout *m_main = nullptr;
    QFormLayout *m_rows = nullptr;
};
