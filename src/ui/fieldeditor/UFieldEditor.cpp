/*
 * Ties one data link to a view selector and an edit form, and forwards the data source, field name
 * and read-only settings straight to that link, so the selector and the form read the same
 * settings. The editor owns the link as a child and the selector through a unique pointer, and
 * deletes the form itself. Build must run once before EditForm or Execute is used.
 */
#include "ui/fieldeditor/UFieldEditor.h"

#include "data/UDataSource.h"
#include "data/UFieldDataLink.h"
#include "ui/fieldeditor/UDBViewFormRegistry.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UFieldEditForm.h"

TFieldEditor::TFieldEditor(QWidget *window) : QObject(window), m_window(window), m_dataLink(new TFieldDataLink(this)) {}

TFieldEditor::~TFieldEditor()
{
    // The QPointer is null if the form was already destroyed, and deleting null does nothing.
    delete m_editForm.data();
}

void TFieldEditor::Build()
{
    // Build is called from the subclass constructor because only there do the pure virtual Create
    // calls reach the subclass.
    RegisterDBViewForms();
    m_selector.reset(CreateViewFormSelector());
    m_selector->SetDataLink(m_dataLink);
    m_editForm = CreateEditForm(m_window);
    m_editForm->SetDataLink(m_dataLink);
    m_editForm->SetSelector(m_selector.get());
}

TDataSource *TFieldEditor::DataSource() const
{
    return m_dataLink->DataSource();
}

void TFieldEditor::SetDataSource(TDataSource *source)
{
    m_dataLink->SetDataSource(source);
}

QString TFieldEditor::DataField() const
{
    return m_dataLink->FieldName();
}

void TFieldEditor::SetDataField(const QString &name)
{
    m_dataLink->SetFieldName(name);
}

bool TFieldEditor::ReadOnly() const
{
    return m_dataLink->ReadOnly();
}

void TFieldEditor::SetReadOnly(bool readOnly)
{
    m_dataLink->SetReadOnly(readOnly);
}

TFieldEditForm *TFieldEditor::EditForm() const
{
    return m_editForm;
}

bool TFieldEditor::Execute()
{
    return m_editForm->Execute();
}
