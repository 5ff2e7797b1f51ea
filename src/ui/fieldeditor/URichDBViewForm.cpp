#include "ui/fieldeditor/URichDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "gui/URtfReader.h"
#include "gui/URtfWriter.h"
#include "ui/fieldeditor/UDBViewFormSelector.h"
#include "ui/fieldeditor/UShownText.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A document the editor builds and lays out in well under a second
// (bench/views_rtf_bench): as many characters as the Text view shows, runs
// of one format, paragraphs and pictures; and in one paragraph, which it lays
// out whole at each keystroke, fewer characters than a line of the Text
// view, for a word without blanks is laid out in a time that grows as its
// length squared.
constexpr TRtfLimits kRichLimits{kShownTextChars, 150000, 50000, 20000};

QString TooLargeNotice()
{
    const QLocale english(QLocale::English);
    return QStringLiteral("Too large to edit here: only its start is shown, read-only. The Rich view shows at most %1 "
                          "characters and %2 paragraphs and runs of one format, %3 characters or %4 runs in one "
                          "paragraph. The Hex view shows it whole.")
        .arg(english.toString(kRichLimits.MaxChars), english.toString(kRichLimits.MaxRuns),
             english.toString(kRichLimits.MaxParagraphChars), english.toString(kRichLimits.MaxParagraphRuns));
}

} // namespace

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
        m_changed = connect(link, &TFieldDataLink::dataChanged, this, [this, link] {
            // The value this view wrote, posted, is the document shown.
            const bool own =
                m_written.has_value() && link->Active() && !link->IsNull() && link->AsBytes() == *m_written;
            if (!m_writing && !own)
                showValue();
        });
    showValue();
}

void TRichDBViewForm::UnbindField()
{
    disconnect(m_changed);
    m_bound = false;
    m_written.reset();
    DBRichEdit->clear();
    DBRichEdit->document()->setModified(false);
    m_notice->Say(QString());
}

void TRichDBViewForm::showValue()
{
    TFieldDataLink *link = DataLink();
    m_written.reset();
    const bool hasValue = m_bound && link && link->Active() && !link->IsNull();
    // Read into a document no editor shows yet: the editor then lays it out
    // a part at a time, from its start, between events, instead of all of it
    // at each change while it is read.
    auto *doc = new QTextDocument(DBRichEdit);
    doc->setDefaultFont(DBRichEdit->document()->defaultFont());
    // A value that is not RTF is shown empty and locked: an edit would
    // replace it with RTF.
    bool cut = false;
    const bool rtf = hasValue ? ReadRtf(link->AsBytes(), doc, nullptr, &m_unshown, kRichLimits, &cut) : true;
    if (!hasValue)
        m_unshown.clear();
    // The editor deletes only the document it made itself.
    QTextDocument *old = DBRichEdit->document()->parent() == DBRichEdit ? DBRichEdit->document() : nullptr;
    DBRichEdit->setDocument(doc);
    delete old;
    // Read-only too when the data set cannot write the field: typing would
    // otherwise go nowhere.
    DBRichEdit->setReadOnly(!rtf || cut || !link || !link->CanModify());
    m_notice->Say(!rtf
                      ? QStringLiteral("Not an RTF document: it does not start with {\\rtf. Shown empty and read-only; "
                                       "the Text and Hex views show it.")
                      : cut ? TooLargeNotice()
                            : QString());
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
    m_written = WriteRtf(*DBRichEdit->document());
    link->SetBytes(*m_written);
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
