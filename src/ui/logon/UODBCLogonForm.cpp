/*
 * Builds the ODBC logon form. Its DSN box is filled from the data sources that the ODBC driver
 * manager reports, system ones first and then user ones. The chosen DSN is stored in the option's
 * Server field together with the user name, password and Unicode setting. No default fields are
 * set: InitForm only loads recent logons, and a DSN must be picked before connecting.
 */
#include "ui/logon/UODBCLogonForm.h"

#include "db/adapters/odbc/UODBCDBLogonOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <sql.h>
#include <sqlext.h>

namespace {
// One direction of SQLDataSources: the names from the first entry on.
void appendDataSources(SQLHENV env, SQLUSMALLINT first, QStringList &names)
{
    // The extra byte leaves room for the terminator. Each buffer's size in bytes is passed to
    // SQLDataSources.
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = first;
    for (;;) {
        const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength);
        // SQL_NO_DATA after the last entry, or any error, ends the loop. An error on the first
        // call leaves names unchanged.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        names << QString::fromLocal8Bit(reinterpret_cast<const char *>(name));
        // After the first entry of the chosen kind, the remaining entries are read with
        // SQL_FETCH_NEXT.
        direction = SQL_FETCH_NEXT;
    }
}
}

TODBCLogonForm::TODBCLogonForm(QWidget *parent) : TDBLogonForm(parent)
{
    setObjectName(QStringLiteral("ODBCLogonForm"));
    setWindowTitle(QStringLiteral("ODBC Logon"));
    cbbRecentDatabases = AddRecentDatabasesRow();
    cbbDSN = new QComboBox(this);
    cbbDSN->setObjectName(QStringLiteral("cbbDSN"));
    AddRow(QStringLiteral("DSN"), cbbDSN);
    edtUsername = AddEdit(QStringLiteral("Username"), QStringLiteral("edtUsername"));
    edtPassword = AddPasswordRow(QStringLiteral("Password"), QStringLiteral("edtPassword"));
    chkSavePassword = findChild<QCheckBox *>(QStringLiteral("chkSavePassword"));
    chkUseUnicode = AddCheck(QStringLiteral("Use Unicode"), QStringLiteral("chkUseUnicode"), true);
    AddConnectControls();
    LoadDSNList();
    resize(394, 234);
}

QStringList TODBCLogonForm::DataSourceNames()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    // If the environment cannot be allocated, the list is empty and the DSN box has no items.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The ODBC version attribute is set on the environment before any data sources are listed.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // System sources come first. A name defined both as a system and a user source appears twice.
    appendDataSources(env, SQL_FETCH_FIRST_SYSTEM, names);
    appendDataSources(env, SQL_FETCH_FIRST_USER, names);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

void TODBCLogonForm::LoadDSNList()
{
    cbbDSN->clear();
    cbbDSN->addItems(DataSourceNames());
    // Nothing is selected, so ValidateInput refuses a connect until the user picks a DSN or a
    // saved logon selects one.
    cbbDSN->setCurrentIndex(-1);
}

void TODBCLogonForm::InitForm()
{
    LoadRecentDatabases();
}

bool TODBCLogonForm::ValidateInput()
{
    if (cbbDSN->currentIndex() < 0)
        return Refuse(cbbDSN, QStringLiteral("Please choice DSN."));
    return true;
}

void TODBCLogonForm::LoadFromOption()
{
    auto *option = OptionAs<TODBCDBLogonOption>();
    edtUsername->setText(option->Username);
    edtPassword->setText(option->Password);
    // A saved DSN that no longer exists gives -1, which leaves no selection, and the connect is
    // then refused.
    cbbDSN->setCurrentIndex(cbbDSN->findText(option->Server, Qt::MatchExactly));
    chkSavePassword->setChecked(option->SavePassword);
    ShowBool(chkUseUnicode, option->UseUnicode);
}

void TODBCLogonForm::SaveToOption()
{
    auto *option = OptionAs<TODBCDBLogonOption>();
    option->Username = edtUsername->text();
    option->Password = edtPassword->text();
    // The DSN name is kept in the option's Server field.
    option->Server = cbbDSN->currentText();
    option->SavePassword = chkSavePassword->isChecked();
    option->UseUnicode = BoolText(chkUseUnicode);
}
