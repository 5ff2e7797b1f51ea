/*
 * Shows the field's bytes in a hex editor and keeps them in step with the link. dataChanged
 * reloads the view, and updateData writes a modified buffer back before a post. Every BindField
 * unbinds first, so a link never has two sets of connections. Subclasses supply only the
 * conversion, through ValueBytes and WriteBytes.
 */
#include "ui/fieldeditor/UHexDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UHexEditActions.h"
#include "gui/UHexEditor.h"
#include "ui/fieldeditor/UBinaryHexDBViewForm.h"
#include "ui/fieldeditor/UBlobHexDBViewForm.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UStringHexDBViewForm.h"

#include <QVBoxLayout>

THexDBViewForm::THexDBViewForm(QWidget *parent) : TDBViewForm(parent), m_editor(new THexEditor(this))
{
    setWindowTitle(QStringLiteral("Hex"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    // Find, Find Next and Replace act on this editor, and the base form's action fields point at
    // them.
    m_actions = new THexSearchActions(m_editor, this);
    FindAction = m_actions->actHexFind;
    FindNextAction = m_actions->actHexFindNext;
    ReplaceAction = m_actions->actHexReplace;
}

THexDBViewForm::~THexDBViewForm()
{
    delete m_actions;
}

void THexDBViewForm::BindField(TFieldDataLink *link)
{
    // Drops the old link's connections first; without this, a rebind would reload the view and
    // write back twice per signal.
    UnbindField();
    TDBViewForm::BindField(link);
    if (!link)
        return;
    m_connections << connect(link, &TFieldDataLink::dataChanged, this, &THexDBViewForm::LoadView);
    // Before a post the data set asks for what the view still holds.
    m_connections << connect(link, &TFieldDataLink::updateData, this, &THexDBViewForm::ApplyChanges);
    LoadView();
}

void THexDBViewForm::UnbindField()
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_editor->SetData(QByteArray()); // a closed editor holds no value
}

void THexDBViewForm::LoadView()
{
    TFieldDataLink *link = DataLink();
    // An inactive or missing link gives an empty, read-only editor.
    const bool active = link && link->Active();
    m_editor->SetData(active ? ValueBytes(link) : QByteArray());
    m_editor->SetReadOnlyView(!active || !link->CanModify());
}

void THexDBViewForm::SaveFieldToFile()
{
    // Written without applying them: the edits stay the user's to keep or
    // drop, with their undo steps.
    if (!DataLink())
        return;
    if (m_editor->Modified())
        SaveToChosenFile([this] { return m_editor->Data(); });
    else
        TDBViewForm::SaveFieldToFile();
}

void THexDBViewForm::LoadFieldFromFile()
{
    TDBViewForm::LoadFieldFromFile();
    // Re-reads the field so the editor shows the value just loaded instead of the bytes it held
    // before.
    LoadView();
}

void THexDBViewForm::ApplyChanges()
{
    TFieldDataLink *link = DataLink();
    // An emptied editor is a change too: it writes the empty value.
    if (!link || !m_editor->Modified() || !link->Edit())
        return;
    WriteBytes(link, m_editor->Data());
    // The flag is cleared only after a write, so a second updateData with no new edit writes
    // nothing. If Edit() fails, the flag stays set and the edits wait for a later apply.
    m_editor->SetModified(false);
}

void RegisterHexDBViewForms()
{
    // Each view class maps to the form that converts that kind of value to and from bytes.
    RegisterDBViewForm(ViewClass::StringHex, [](QWidget *parent) { return new TStringHexDBViewForm(parent); });
    RegisterDBViewForm(ViewClass::BinaryHex, [](QWidget *parent) { return new TBinaryHexDBViewForm(parent); });
    RegisterDBViewForm(ViewClass::BlobHex, [](QWidget *parent) { return new TBlobHexDBViewForm(parent); });
}
