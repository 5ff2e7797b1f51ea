#include "ui/fieldeditor/URichDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "gui/URtfReader.h"
#include "gui/URtfWriter.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QScopeGuard>
#include <QTextEdit>
#include <QVBoxLayout>

TRichDBViewForm::TRichDBViewForm(QWidget *parent)
    : TDBViewForm(parent), DBRichEdit(new QTextEdit(this)), m_notice(new TViewNotice(this))
{
    setWindowTitle(QStringLiteral("Rich"));
    DBRichEdit->setObjectName(QStringLiteral("DBRichEdit"));
    DBRichEdit->setAccessibleName(QStringLiteral("Rich text"));
    DBRichEdit->setAcceptRichText(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notice);
    layout->addWidget(DBRichEdit);
}

QString TRichDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Rich text file (*.rtf)|*.rtf|Txet file (*.txt)|*.txt|All (*.*)|*.*");
}

void TRichDBViewForm::BindField(TFieldDataLink *link)
{
    UnbindField();
    TDBViewForm::BindField(link);
    m_bound = link != nullptr;
    if (link)
        m_changed = connect(link, &TFieldDataLink::dataChanged, this, [this] {
            if (!m_writing)
                showValue();
        });
    showValue();
}

void TRichDBViewForm::UnbindField()
{
    disconnect(m_changed);
    m_bound = false;
    DBRichEdit->clear();
    DBRichEdit->document()->setModified(false);
    m_notice->Say(QString());
}

void TRichDBViewForm::showValue()
{
    TFieldDataLink *link = DataLink();
    QTextDocument *doc = DBRichEdit->document();
    const bool hasValue = m_bound && link && link->Active() && !link->IsNull();
    // A value that is not RTF is shown empty and locked: an edit would
    // replace it with RTF.
    const bool rtf = hasValue ? ReadRtf(link->AsBytes(), doc, nullptr, &m_unshown) : (doc->clear(), true);
    if (!hasValue)
        m_unshown.clear();
    // Read-only too when the data set cannot write the field: typing would
    // otherwise go nowhere.
    DBRichEdit->setReadOnly(!rtf || !link || !link->CanModify());
    m_notice->Say(rtf ? QString()
                      : QStringLiteral("Not an RTF document: it does not start with {\\rtf. Shown empty and read-only; "
                                       "the Text and Hex views show it."));
    doc->setModified(false);
}

void TRichDBViewForm::SaveFieldToFile()
{
    // Written without applying it: the edit stays the user's to keep or drop.
    if (m_bound && DataLink() && !DBRichEdit->isReadOnly() && DBRichEdit->document()->isModified()) {
        if (mayDropUnshown(QStringLiteral("The file gets the document as shown, without them. Save it?")))
            SaveToChosenFile([this] { return WriteRtf(*DBRichEdit->document()); });
    } else
        TDBViewForm::SaveFieldToFile();
}

void TRichDBViewForm::ApplyChanges()
{
    TFieldDataLink *link = DataLink();
    if (!m_bound || !link || DBRichEdit->isReadOnly() || !DBRichEdit->document()->isModified())
        return;
    if (!mayDropUnshown(QStringLiteral("Writing the edit stores the document as shown, without them. Write it?\n"
                                       "No keeps the stored value as it is and drops the edit."))) {
        showValue();
        return;
    }
    if (!link->Edit())
        return;
    m_writing = true;
    const auto done = qScopeGuard([this] { m_writing = false; });
    link->SetBytes(WriteRtf(*DBRichEdit->document()));
    link->SetModified();
    DBRichEdit->document()->setModified(false);
    m_unshown.clear(); // the value now holds what is shown
}

bool TRichDBViewForm::mayDropUnshown(const QString &question)
{
    if (m_unshown.isEmpty())
        return true;
    const QString text = QStringLiteral("This RTF value holds content the Rich view does not show:\n- %1\n\n%2")
                             .arg(m_unshown.join(QStringLiteral("\n- ")), question);
    return Prompt()->Question(this, QStringLiteral("Quorvane"), text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No, QMessageBox::Warning)
        == QMessageBox::Yes;
}

void RegisterRichDBViewForm()
{
    RegisterDBViewForm(ViewClass::Rich, [](QWidget *parent) { return new TRichDBViewForm(parent); });
}
