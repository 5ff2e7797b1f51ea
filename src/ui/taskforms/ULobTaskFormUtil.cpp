/*
 * Helpers the task forms use to build combo boxes and fill them from the dictionary of the
 * application's database object factory. The free functions fill, select or report one box at a
 * time. TTablePicker chains them over a schema, a table and a LOB-field box: Fill, Select or Show
 * sets the schema and table with the boxes' signals blocked, and TableChanged then loads that
 * table's field types into the field box and the callback. Show also maps a task-file table name
 * back to its listed table through ListedTable, and puts names it can't find in missing. The
 * folder helpers make a typed folder absolute or fill an edit from a folder prompt.
 */
#include "ui/taskforms/ULobTaskFormUtil.h"

#include "db/UDBDictionary.h"
#include "db/UDBObjectFactory.h"
#include "db/UFieldTypesInfo.h"
#include "db/UTaskTableName.h"
#include "gui/ULimitedTextEdit.h"
#include "gui/UPromptService.h"
#include "lob/UTaskSession.h"
#include "lob/UVarnell.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QSignalBlocker>

namespace LobTaskFormUtil {

TDBObjectFactory *Factory()
{
    // The factory is fetched from the application instance on each call, and a null one throws
    // here, so callers never get null back.
    TDBObjectFactory *factory = TVarnell::VarnellInstance()->DBObjectFactory.get();
    if (!factory)
        throw Exception(QStringLiteral("No database object factory"));
    return factory;
}

QComboBox *NewComboBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    // The width follows a minimum of 12 characters instead of the longest item, so a long table
    // name doesn't stretch the form.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    return box;
}

void MatchNamesByCase(QComboBox *box)
{
    // A box that isn't editable may have no completer, hence the check; the completer is made
    // case-sensitive before the editing-finished handler below is connected.
    if (QCompleter *completer = box->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    // After the box's own match, which finds a name of exactly that case.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] {
        const QString typed = box->currentText();
        // An empty text, or one listed in exactly that case, is left as typed.
        if (typed.isEmpty() || box->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            return;
        // Example: typed "orders" with items "ORDERS" and "Items" selects ORDERS; with both
        // "ORDERS" and "Orders" listed, the loop returns at the second match and the text stays as
        // typed.
        int match = -1;
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i).compare(typed, Qt::CaseInsensitive) != 0)
                continue;
            if (match >= 0)
                return; // names that differ only in case: none is meant more than another
            match = i;
        }
        if (match >= 0)
            box->setCurrentIndex(match);
    });
}

QPlainTextEdit *NewSqlMemo()
{
    // The memo has no parent yet, so whoever adds it to a layout takes ownership; the paste limits
    // come from kSqlPasteChars and kSqlPasteLine.
    auto *memo = new TLimitedTextEdit;
    memo->SetPasteLimits(kSqlPasteChars, kSqlPasteLine);
    return memo;
}

QString WhereHint()
{
    // The \r\n puts the second example on its own line of the hint.
    return QStringLiteral("For example: where rownum<=100, \r\nor: where filetype='pdf'");
}

void SetItems(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    // The choice is set explicitly: 0 for the first item, or -1, no choice, when there are no
    // items.
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

bool SelectEqual(QComboBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
    // The result depends on the text shown, not on the match: an absent text keeps the earlier
    // choice, so true can mean another item is still shown.
    return !box->currentText().isEmpty();
}

void ShowSaved(QComboBox *box, const QString &text, const QString &what, QStringList &missing)
{
    if (text.isEmpty())
        return;
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Example: with what "table" and text "ORDERS" not listed, index -1 leaves the box empty and
    // missing gets table "ORDERS".
    box->setCurrentIndex(index);
    if (index < 0)
        missing << QStringLiteral("%1 \"%2\"").arg(what, text);
}

void FillSchemaAndTables(QComboBox *schemaBox, QComboBox *tableBox)
{
    // The tables always come from the default schema, whichever schema the box ends up showing.
    TDBDictionary *dictionary = Factory()->GetDBDictionary();
    const QStringList schemas = dictionary->GetSchemas();
    const QString defaultSchema = dictionary->GetDefaultSchema();
    const QStringList tables = dictionary->GetTables(defaultSchema);
    schemaBox->clear();
    schemaBox->addItems(schemas);
    // indexOf gives -1 when the default schema isn't listed, which leaves the schema box without a
    // choice while the table box still holds the default schema's tables.
    schemaBox->setCurrentIndex(schemas.indexOf(defaultSchema));
    SetItems(tableBox, tables);
}

void FillTablesOfSchema(QComboBox *schemaBox, QComboBox *tableBox)
{
    // The table text is read before clear() empties it, so the same table stays chosen when the
    // new schema lists it too.
    const QString shown = tableBox->currentText();
    const QStringList tables = Factory()->GetDBDictionary()->GetTables(schemaBox->currentText());
    tableBox->clear();
    tableBox->addItems(tables);
    const int index = tables.indexOf(shown);
    // With no tables, an editable box gets the old text back as edit text, so a typed name isn't
    // lost; a box that isn't editable stays empty.
    if (!tables.isEmpty())
        tableBox->setCurrentIndex(index >= 0 ? index : 0);
    else if (tableBox->isEditable())
        tableBox->setEditText(shown);
}

QString OneLine(const QString &text)
{
    // Delegates so that the forms and the session share one rule for putting SQL text on one line.
    return TTaskSession::OneLine(text);
}

// Only stores the boxes and the callback; nothing is filled until Fill, Select or Show runs.
TTablePicker::TTablePicker(QComboBox *schemaBox, QComboBox *tableBox, QComboBox *lobFieldBox,
                           TFieldsLoaded fieldsLoaded)
    : m_schemaBox(schemaBox), m_tableBox(tableBox), m_lobFieldBox(lobFieldBox), m_fieldsLoaded(std::move(fieldsLoaded))
{
}

void TTablePicker::Fill()
{
    {
        // The blockers keep the boxes' change signals from reaching the form while the boxes
        // refill. The scope ends before TableChanged, so the field load runs only once afterwards.
        const QSignalBlocker schemaBlock(m_schemaBox), tableBlock(m_tableBox);
        FillSchemaAndTables(m_schemaBox, m_tableBox);
    }
    TableChanged();
}

void TTablePicker::SchemaChanged()
{
    {
        const QSignalBlocker fieldBlock(m_lobFieldBox), tableBlock(m_tableBox);
        // The old table's LOB field is cleared first, because TableChanged returns early without
        // refilling when the new schema leaves no table text.
        m_lobFieldBox->setCurrentIndex(-1);
        if (m_lobFieldBox->isEditable())
            m_lobFieldBox->setEditText(QString());
        FillTablesOfSchema(m_schemaBox, m_tableBox);
    }
    TableChanged();
}

void TTablePicker::TableChanged()
{
    // A blank table text, such as after a cleared choice, loads nothing and leaves the field box
    // as it was.
    if (m_tableBox->currentText().trimmed().isEmpty())
        return;
    TTableFieldTypesInfo info;
    info.SetDBObjectFactory(Factory());
    // The field types are read from the database again on each call; the info is local and lives
    // only for the callback.
    info.LoadFromTable(m_schemaBox->currentText(), m_tableBox->currentText());
    {
        const QSignalBlocker fieldBlock(m_lobFieldBox);
        // Blocked so that the field box reports no change while its items are replaced.
        SetItems(m_lobFieldBox, info.LobFields);
    }
    // The callback is optional; it gets the whole info, not only the LOB fields.
    if (m_fieldsLoaded)
        m_fieldsLoaded(info);
}

void TTablePicker::Select(const QString &schema, const QString &table)
{
    if (!schema.isEmpty() && m_schemaBox->count() > 0) {
        {
            const QSignalBlocker schemaBlock(m_schemaBox);
            // An unknown schema gives index -1 and clears the choice; SchemaChanged then lists
            // tables for the empty text shown.
            m_schemaBox->setCurrentIndex(m_schemaBox->findText(schema, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        SchemaChanged();
    }
    // The table is set after the schema so that it is matched against the refilled table list.
    if (!table.isEmpty() && m_tableBox->count() > 0) {
        const QSignalBlocker tableBlock(m_tableBox);
        m_tableBox->setCurrentIndex(m_tableBox->findText(table, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Runs even when neither name is given, and then reloads the fields of the table already
    // shown.
    TableChanged();
}

bool TTablePicker::Show(const QString &schema, const QString &table, QStringList &missing)
{
    // The shared early exit: no table and no fields are shown, so no other column can stand in for
    // a saved one, and Show returns false.
    const auto leaveEmpty = [this] {
        const QSignalBlocker tableBlock(m_tableBox), fieldBlock(m_lobFieldBox);
        m_tableBox->setCurrentIndex(-1);
        m_lobFieldBox->clear();
        return false;
    };
    // A database without schemas lists none: the table is looked for alone.
    if (!schema.isEmpty() && m_schemaBox->count() > 0) {
        {
            const QSignalBlocker schemaBlock(m_schemaBox);
            ShowSaved(m_schemaBox, schema, QStringLiteral("schema"), missing);
        }
        // A saved schema that isn't listed stops here, and no other schema's tables are searched.
        if (m_schemaBox->currentIndex() < 0)
            return leaveEmpty();
        // The tables are refilled for the schema just found before the saved table is looked up
        // among them.
        SchemaChanged();
    }
    if (table.isEmpty()) // nothing named: the table shown stays
        return !m_tableBox->currentText().isEmpty();
    {
        const QSignalBlocker tableBlock(m_tableBox);
        ShowSaved(m_tableBox, ListedTable(table), QStringLiteral("table"), missing);
    }
    if (m_tableBox->currentIndex() < 0)
        return leaveEmpty();
    // Called outside the blocker, so the field box and the callback get the fields of the table
    // now shown.
    TableChanged();
    return true;
}

QString TTablePicker::TaskTable() const
{
    const QString table = m_tableBox->currentText();
    // An empty table stays empty without asking the dictionary; otherwise ForTaskFile builds the
    // name from the schema shown and the table.
    return table.isEmpty()
        ? table
        : TaskTableName::ForTaskFile(*Factory()->GetDBDictionary(), m_schemaBox->currentText(), table);
}

QString TTablePicker::ListedTable(const QString &saved) const
{
    if (m_tableBox->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return saved;
    // Only listed names with blanks at an end are passed through ForTaskFile and compared. A saved
    // name that matches none is returned unchanged, so ShowSaved reports it as missing.
    for (int i = 0; i < m_tableBox->count(); ++i) {
        const QString listed = m_tableBox->itemText(i);
        if (listed != listed.trimmed()
            && TaskTableName::ForTaskFile(*Factory()->GetDBDictionary(), m_schemaBox->currentText(), listed) == saved)
            return listed;
    }
    return saved;
}

QString TaskFolder(const QString &typed)
{
    // Example: typed " out " while the program runs in /home/u/run gives /home/u/run/out, with
    // native separators.
    const QString folder = typed.trimmed();
    // An empty text, the select-a-directory placeholder and absolute paths are only trimmed.
    if (folder.isEmpty() || folder == TTaskSession::SelectADirectory || !QDir::isRelativePath(folder))
        return folder;
    // A script or a scheduled job runs the saved task from another folder.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
}

void BrowseFolderInto(QWidget *parent, QLineEdit *edit, const QString &caption)
{
    // The placeholder isn't a path, so the prompt starts with no folder when it is shown.
    const QString start = edit->text() == TTaskSession::SelectADirectory ? QString() : edit->text();
    const QString folder = Prompt()->Folder(parent, caption, start);
    // A cancelled prompt returns an empty string and leaves the edit's text untouched.
    if (!folder.isEmpty())
        edit->setText(QDir::toNativeSeparators(folder));
}

}
