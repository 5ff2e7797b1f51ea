#pragma once
// The create-table dialog as the create-table command drives it. The dialog
// itself is a GUI class (unit UCreateTableDlg); it registers itself under
// "UCreateTableDlg.TCreateTableDlg" and is created by that name, so the core
// and the command line never need widgets.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>

class TDBDictionary;
class TTableCreator;
class TTableInfo;

class TCreateTableDlgBase : public TObject {
public:
    virtual void SetTableCreator(TTableCreator *creator) = 0;
    virtual void SetDBDictionary(TDBDictionary *dictionary) = 0;
    virtual void SetTableName(const QString &name) = 0;
    // name=type lines of proposed columns; not owned.
    virtual void SetFieldList(QStringList *fields) = 0;
    virtual void LoadFieldList() = 0;
    // Shows the dialog modally; true when the user created the table.
    virtual bool ExecuteModal() = 0;
    virtual bool Created() const = 0;
    virtual QString GetTableName() const = 0;

    // The object tree's "View Table Struct": the dialog shows a table's
    // columns and indexes and its OK only closes. A dialog without that mode
    // answers false, and the tree leaves the command off.
    virtual bool SupportsViewOnly() const { return false; }
    virtual void SetViewOnly() {}
    // Not owned; read while the dialog shows.
    virtual void LoadTableInfo(TTableInfo * /*info*/) {}
};
