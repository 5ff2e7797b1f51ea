/*
 * Shows a field's bytes read-only in a hex viewer that follows the field. Binding connects to the
 * link's data changes and redraws the bytes; unbinding drops that connection and clears the
 * viewer.
 */
#include "ui/UHexDBViewForm.h"

#include "platform/gui/UHexViewer.h"
#include "ui/UDBViewFormSelector.h"
#include "ui/data/UFieldDataLink.h"

#include <QVBoxLayout>

THexDBViewForm::THexDBViewForm(QWidget *parent) : TDBViewForm(parent), m_viewer(new THexViewer(this))
{
    setWindowTitle(QStringLiteral("Hex"));
    m_viewer->setObjectName(QStringLiteral("HexViewer"));
    m_viewer->setAccessibleName(QStringLiteral("Hex"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
}

void THexDBViewForm::BindField(TFieldDataLink *link)
{
    // Unbinding first drops the connection to any earlier link, so one form never follows two
    // fields.
    UnbindField();
    TDBViewForm::BindField(link);
    if (link)
        m_changed = connect(link, &TFieldDataLink::dataChanged, this, &THexDBViewForm::showValue);
    showValue();
}

void THexDBViewForm::UnbindField()
{
    disconnect(m_changed);
    m_viewer->Clear();
}

void THexDBViewForm::showValue()
{
    TFieldDataLink *link = DataLink();
    // An inactive link, a null value or no link at all shows an empty view.
    m_viewer->SetData(link && link->Active() && !link->IsNull() ? link->AsBytes() : QByteArray());
}

void RegisterHexDBViewForms()
{
    // One form class serves all three names, so every hex view behaves the same.
    for (const QString &name : {ViewClass::StringHex, ViewClass::BinaryHex, ViewClass::BlobHex})
        RegisterDBViewForm(name, [](QWidget *parent) { return new THexDBViewForm(parent); });
}
