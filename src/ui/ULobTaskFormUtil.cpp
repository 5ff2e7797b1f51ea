/*
 * Helpers the LOB task forms share: filling and selecting the schema and table lists from the
 * database dictionary, adjusting combo boxes and choosing folders. Every dictionary access goes
 * through Factory, which throws when the application has no database object factory.
 */
#include "ui/ULobTaskFormUtil.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "lob/UVarnell.h"
#include "lob/UTaskSession.h"
#include "platform/Exceptions.h"
#include "platform/gui/UPromptService.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

namespace LobTaskFormUtil {

TDBObjectFactory *Factory()
{
    TDBObjectFactory *factory = TVarnell::VarnellInstance()->DBObjectFactory.get();
    if (!factory)
        throw Exception(QStringLiteral("No database object factory"));
    return factory;
}

QComboBox *NewComboBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // At least 12 characters wide, so short lists do not shrink the box.
    box->setMinimumContentsLength(12);
    return box;
}

QString WhereHint()
{
    return QStringLiteral("For example: where rownum<=100, \r\nor: where filetype='pdf'");
}

void SetItems(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    // Selects the first item, or nothing when the list is empty.
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

bool SelectEqual(QComboBox *box, const QString &text)
{
    // Returns whether the box shows any text afterwards. A box that already had a current item
    // therefore reports true even when the text was not found.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    return !box->currentText().isEmpty();
}

void FillSchemaAndTables(QComboBox *schemaBox, QComboBox *tableBox)
{
    TDBDictionary *dictionary = Factory()->GetDBDictionary();
    const QStringList schemas = dictionary->GetSchemas();
    const QString defaultSchema = dictionary->GetDefaultSchema();
    const QStringList tables = dictionary->GetTables(defaultSchema);
    schemaBox->clear();
    schemaBox->addItems(schemas);
    // indexOf gives -1 when the default schema is not listed. That leaves no schema selected,
    // while the tables of the default schema are still filled in.
    schemaBox->setCurrentIndex(schemas.indexOf(defaultSchema));
    SetItems(tableBox, tables);
}

void FillTablesOfSchema(QComboBox *schemaBox, QComboBox *tableBox)
{
    // The table shown before the reload stays selected when the new schema has it; otherwise the
    // first table is selected. An editable box with no tables keeps the old text.
    const QString shown = tableBox->currentText();
    const QStringList tables = Factory()->GetDBDictionary()->GetTables(schemaBox->currentText());
    tableBox->clear();
    tableBox->addItems(tables);
    const int index = tables.indexOf(shown);
    if (!tables.isEmpty())
        tableBox->setCurrentIndex(index >= 0 ? index : 0);
    else if (tableBox->isEditable())
        tableBox->setEditText(shown);
}

QString OneLine(const QString &text)
{
    QString out = text;
    // "\r\n" is replaced first, so a Windows line end becomes one space, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return out.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void SelectSchemaAndTable(QComboBox *schemaBox, QComboBox *tableBox, const QString &schema, const QString &table,
                          const std::function<void()> &schemaChanged)
{
    // Empty names or empty lists leave the boxes as they are. A schema name not in the list gives
    // index -1 and clears the selection.
    if (!schema.isEmpty() && schemaBox->count() > 0) {
        schemaBox->setCurrentIndex(schemaBox->findText(schema, Qt::MatchExactly | Qt::MatchCaseSensitive));
        // schemaChanged runs before the table lookup, so a table list it refills is the one
        // searched.
        schemaChanged();
    }
    if (!table.isEmpty() && tableBox->count() > 0)
        tableBox->setCurrentIndex(tableBox->findText(table, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void BrowseFolderInto(QWidget *parent, QLineEdit *edit, const QString &caption)
{
    // The placeholder text TTaskSession::SelectADirectory is not a folder, so in that case the
    // dialog starts with no folder.
    const QString start = edit->text() == TTaskSession::SelectADirectory ? QString() : edit->text();
    const QString folder = Prompt()->Folder(parent, caption, start);
    // A cancelled dialog (empty result) leaves the edit unchanged. A chosen folder is shown with
    // the platform's separators.
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(folder));
}

}
