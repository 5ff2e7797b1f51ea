#pragma once
// Shows the create-table dialog for a new table with a given table creator.
#include "platform/TObject.h"

#include <QString>
#include <QStringList>
#include <memory>

class TCreateTableDlgBase;
class TDBDictionary;
class TTableCreator;

class TCreateTableCommand : public TObject {
public:
    // Raises "Can not find class type: UCreateTableDlg.TCreateTableDlg" where
    // the GUI is not linked in.
    TCreateTableCommand();
    ~TCreateTableCommand() override;

    void SetDBDictionary(TDBDictionary *dictionary) { m_dictionary = dictionary; }
    void SetTableCreator(TTableCreator *creator);
    // True when the table was created.
    bool Execute();
    QString GetTableName() const;

    QStringList &Columns() { return m_columns; }
    TCreateTableDlgBase *Dialog() const { return m_dialog.get(); }

private:
    QStringList m_columns;
    TTableCreator *m_tableCreator = nullptr;
    std::unique_ptr<TCreateTableDlgBase> m_dialog;
    TDBDictionary *m_dictionary = nullptr;
};
