#pragma once
// Small pieces the import, export and merge forms share: their column and
// table boxes over the current database's dictionary.
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QWidget;
class TDBObjectFactory;

namespace LobTaskFormUtil {

// The application's database object factory.
TDBObjectFactory *Factory();
// A drop-down list (no typing) under the control name.
QComboBox *NewComboBox(const QString &name);
// The hint of the where memos.
QString WhereHint();
// The items; the first selected when there is one.
void SetItems(QComboBox *box, const QStringList &items);
// Selects the item of exactly that text (no change when absent); true when
// the box shows a text afterwards.
bool SelectEqual(QComboBox *box, const QString &text);
// Schema list with the default schema selected (none when absent), and the
// tables of the default schema with the first selected.
void FillSchemaAndTables(QComboBox *schemaBox, QComboBox *tableBox);
// The tables of the schema shown; the first selected unless the text shown is one of them.
void FillTablesOfSchema(QComboBox *schemaBox, QComboBox *tableBox);
// Selects the schema (then calls schemaChanged) and the table of exactly
// those names, where named and the box has items.
void SelectSchemaAndTable(QComboBox *schemaBox, QComboBox *tableBox, const QString &schema, const QString &table,
                          const std::function<void()> &schemaChanged);
// Asks for a folder, starting at the edit's folder; the choice goes to the edit.
void BrowseFolderInto(QWidget *parent, QLineEdit *edit, const QString &caption);
// One blank for each line break: the task keeps the text on one line.
QString OneLine(const QString &text);

}
