#pragma once
// Small pieces the import, export and merge forms share: their column and
// table boxes over the current database's dictionary.
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TDBObjectFactory;
class TFieldTypesInfo;

namespace LobTaskFormUtil {

// The schema, table and LOB-field boxes of a task form, kept in step over the
// current database's dictionary: a schema choice refills the tables, a table
// choice the LOB fields, and then fieldsLoaded gets the table's field lists
// for the form's other boxes. Refilling a box sends none of its signals; a
// table text that is empty or blanks loads nothing.
class TTablePicker {
public:
    using TFieldsLoaded = std::function<void(const TFieldTypesInfo &info)>;
    TTablePicker(QComboBox *schemaBox, QComboBox *tableBox, QComboBox *lobFieldBox,
                 TFieldsLoaded fieldsLoaded = TFieldsLoaded());

    // Schemas with the default one selected, its tables, the first table's fields.
    void Fill();
    void SchemaChanged();
    void TableChanged();
    // Selects the schema and the table of exactly those names, where named
    // and the box has items; then loads the table shown.
    void Select(const QString &schema, const QString &table);
    // A saved task's schema and table. A name the box lacks leaves the box
    // without a choice (the tables' too for a schema) and goes to missing;
    // an empty name changes nothing. False when no table of the task is
    // shown: the column boxes are then left empty.
    // A saved name that is the task-file form of a listed table (see
    // TaskTable) shows that table.
    bool Show(const QString &schema, const QString &table, QStringList &missing);
    // The table shown as a task keeps it (TaskTableName::ForTaskFile).
    QString TaskTable() const;

private:
    // The listed table a saved name means: itself when listed, else the
    // table whose task-file form it is.
    QString ListedTable(const QString &saved) const;

    QComboBox *m_schemaBox, *m_tableBox, *m_lobFieldBox; // not owned
    TFieldsLoaded m_fieldsLoaded;
};

// The application's database object factory.
TDBObjectFactory *Factory();
// A drop-down list (no typing) under the control name.
QComboBox *NewComboBox(const QString &name);
// An editable box of names: a typed name the list holds is that name, of
// exactly that case; one the list holds only in another case (and once)
// becomes that name. (Qt's own completion and match ignore case, and would
// take the first of names that differ only in case.)
void MatchNamesByCase(QComboBox *box);
// A memo for SQL text (a query, a condition): a paste past what it lays out
// in a moment is refused with a message.
QPlainTextEdit *NewSqlMemo();
// The hint of the where memos.
QString WhereHint();
// The items; the first selected when there is one.
void SetItems(QComboBox *box, const QStringList &items);
// Selects the item of exactly that text (no change when absent); true when
// the box shows a text afterwards.
bool SelectEqual(QComboBox *box, const QString &text);
// A saved task's name in its box: selected when the box has it; when not,
// the box is left without a choice, so that no other column stands in for
// it unseen, and `what "text"` goes to missing. An empty text changes nothing.
void ShowSaved(QComboBox *box, const QString &text, const QString &what, QStringList &missing);
// Schema list with the default schema selected (none when absent), and the
// tables of the default schema with the first selected.
void FillSchemaAndTables(QComboBox *schemaBox, QComboBox *tableBox);
// The tables of the schema shown; the first selected unless the text shown is one of them.
void FillTablesOfSchema(QComboBox *schemaBox, QComboBox *tableBox);
// A folder as typed, for the task: without blanks at its ends (the task file
// keeps none) and, when relative, made absolute against the folder the
// program runs in, where the form's own run looks; the placeholder stays.
QString TaskFolder(const QString &typed);
// Asks for a folder, starting at the edit's folder; the choice goes to the edit.
void BrowseFolderInto(QWidget *parent, QLineEdit *edit, const QString &caption);
// One blank for each line break: the task keeps the SQL text on one line
// (its "-- " comments turned into /* */).
QString OneLine(const QString &text);

}
