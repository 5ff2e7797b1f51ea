/*
 * Shows a bound field's text in a memo and writes the user's edits back through the field data
 * link. BindField connects the link's dataChanged to showValue and its updateData to ApplyChanges.
 * The m_showing flag keeps showValue's own text change from putting the record into edit state.
 * The font starts as an 11-pixel default and is replaced by the one stored in the registry, which
 * ChangeFont rewrites.
 */
#include "ui/UMemoDBViewForm.h"

#include "platform/gui/UFontUtil.h"
#include "platform/gui/UPromptService.h"
#include "platform/gui/UTextSearch.h"
#include "shell/URegistryUtil.h"
#include "ui/UTextFileLines.h"
#include "ui/data/UFieldDataLink.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const QString kFontKey = QStringLiteral("Software\\kelvaron\\Quorvane");

} // namespace

TMemoDBViewForm::TMemoDBViewForm(QWidget *parent) : TDBViewForm(parent)
{
    setWindowTitle(QStringLiteral("Text"));
    DBMemo = new QPlainTextEdit(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setAccessibleName(QStringLiteral("Text"));
    DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBMemo->setReadOnly(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    m_font = TFontText{font, DEFAULT_CHARSET, clWindowText};
    // Written under the program's title, "Quorvane", and read back from there.
    const QString text = ReadRegString(kFontKey, QStringLiteral("font"));
    // An empty stored text keeps the default font and leaves the memo's own font and palette
    // untouched.
    if (!text.isEmpty()) {
        StringToFont(text, m_font, true);
        applyFont();
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBMemo);
    m_actions = new TTextSearchActions(DBMemo, this);
    FindAction = m_actions->SearchFind1;
    FindNextAction = m_actions->SearchFindNext1;
    ReplaceAction = m_actions->SearchReplace1;
    // Typing puts the record into edit state, as a data-aware memo does.
    connect(DBMemo->document(), &QTextDocument::contentsChanged, this, [this] {
        // m_showing is true only during showValue's setPlainText, so loading a value never calls
        // Edit; with no link, nothing happens.
        if (!m_showing && DataLink())
            DataLink()->Edit();
    });
}

QString TMemoDBViewForm::GetFileFilter() const
{
    return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TMemoDBViewForm::BindField(TFieldDataLink *link)
{
    // Dropping the old connections first keeps a rebind from connecting the signals twice, which
    // would show and apply each change twice.
    UnbindField();
    TDBViewForm::BindField(link);
    if (!link)
        return;
    m_connections << connect(link, &TFieldDataLink::dataChanged, this, &TMemoDBViewForm::showValue);
    m_connections << connect(link, &TFieldDataLink::updateData, this, &TMemoDBViewForm::ApplyChanges);
    showValue();
}

void TMemoDBViewForm::UnbindField()
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    DBMemo->setReadOnly(true);
}

void TMemoDBViewForm::showValue()
{
    TFieldDataLink *link = DataLink();
    const bool active = link && link->Active();
    m_showing = true;
    // A null value and an inactive link both show as empty text, so the memo cannot tell them
    // apart.
    DBMemo->setPlainText(active && !link->IsNull() ? link->AsText() : QString());
    m_showing = false;
    // Cleared after loading, so ApplyChanges writes only what was typed after this.
    DBMemo->document()->setModified(false);
    DBMemo->setReadOnly(!active || !link->CanModify());
}

void TMemoDBViewForm::ApplyChanges()
{
    TFieldDataLink *link = DataLink();
    // Nothing is written unless the text changed and the link could enter edit state; a failed
    // Edit leaves the modified flag set.
    if (!link || !DBMemo->document()->isModified() || !link->Edit())
        return;
    link->SetText(DBMemo->toPlainText());
    DBMemo->document()->setModified(false);
}

void TMemoDBViewForm::SaveFieldToFile()
{
    if (!DataLink())
        return;
    // Typing that has not yet been applied goes to the field first, so the file gets what the memo
    // shows.
    ApplyChanges();
    SaveFieldTextToFile(this, DataLink(), GetFileFilter());
}

void TMemoDBViewForm::LoadFieldFromFile()
{
    if (DataLink() && LoadFieldTextFromFile(this, DataLink(), GetFileFilter()))
        showValue();
}

void TMemoDBViewForm::applyFont()
{
    DBMemo->setFont(m_font.Font);
    QPalette palette = DBMemo->palette();
    const QColor color = ToQColor(m_font.Color);
    // An invalid stored colour falls back to the application palette's text colour, not to the
    // previous colour.
    palette.setColor(QPalette::Text, color.isValid() ? color : QApplication::palette().color(QPalette::Text));
    DBMemo->setPalette(palette);
}

void TMemoDBViewForm::ChangeFont()
{
    QFont font = DBMemo->font();
    TColor color = m_font.Color;
    if (!Prompt()->Font(this, QStringLiteral("Font"), font, &color))
        return;
    // The character set is not chosen here: the stored one is written back.
    m_font.Font = font;
    m_font.Color = color;
    applyFont();
    // Saved at once; text views made later read it in their constructors, while views already open
    // keep their font.
    WriteRegString(kFontKey, QStringLiteral("font"), FontToString(m_font, true));
}
