#include "ui/fieldeditor/UMemoDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UFontUtil.h"
#include "gui/ULimitedTextEdit.h"
#include "gui/UPromptService.h"
#include "gui/UTextSearch.h"
#include "shell/URegistryUtil.h"
#include "ui/fieldeditor/UShownText.h"
#include "ui/fieldeditor/UTextFileLines.h"
#include "ui/fieldeditor/UViewNotice.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const QString kFontKey = QStringLiteral("Software\\kelvaron\\Quorvane");

QString TooLargeNotice()
{
    return QStringLiteral(
               "Too large to edit here: only its first %1 MB is shown, read-only. The Hex view shows it whole.")
        .arg(kShownTextChars / (1024 * 1024));
}

// The editor lays out a whole line at each keystroke; without the optional
// shaping of scripts that do not need it (kerning pairs and ligatures of
// Latin text) that is several times faster, so long lines stay editable.
QFont Unshaped(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QString LongLinesNotice()
{
    return QStringLiteral("Lines over %1 characters are shown broken, read-only.").arg(kTextViewLineChars);
}

} // namespace

TMemoDBViewForm::TMemoDBViewForm(QWidget *parent) : TDBViewForm(parent)
{
    setWindowTitle(QStringLiteral("Text"));
    DBMemo = new TLimitedTextEdit(this);
    // Past the view's limits a paste goes to the value, shown as a loaded one is.
    DBMemo->SetPasteLimits(kShownTextChars, kTextViewLineChars);
    DBMemo->SetLargePasteHandler([this](const QString &pasted) { pasteIntoValue(pasted); });
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setAccessibleName(QStringLiteral("Text"));
    DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBMemo->setReadOnly(true);
    DBMemo->setFont(Unshaped(DBMemo->font()));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    m_font = TFontText{font, DEFAULT_CHARSET, clWindowText};
    // Written under the program's title, "Quorvane", and read back from there.
    const QString text = ReadRegString(kFontKey, QStringLiteral("font"));
    if (!text.isEmpty()) {
        StringToFont(text, m_font, true);
        applyFont();
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = new TViewNotice(this);
    layout->addWidget(m_notice);
    layout->addWidget(DBMemo);
    m_actions = new TTextSearchActions(DBMemo, this);
    FindAction = m_actions->SearchFind1;
    FindNextAction = m_actions->SearchFindNext1;
    ReplaceAction = m_actions->SearchReplace1;
    // Typing puts the record into edit state, as a data-aware memo does.
    connect(DBMemo->document(), &QTextDocument::contentsChanged, this, [this] {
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
    // The value is let go with the field: a closed editor holds none.
    m_showing = true;
    DBMemo->clear();
    m_showing = false;
    DBMemo->document()->setModified(false);
    m_notice->Say(QString());
    m_actions->SetShownPart({});
}

void TMemoDBViewForm::showValue()
{
    TFieldDataLink *link = DataLink();
    const bool active = link && link->Active();
    const QVariant value = active ? link->Value() : QVariant();
    m_bytes = value.typeId() == QMetaType::QByteArray;
    m_lineEnds = TLineEnds();
    m_editable = false;
    QString notice;
    QString text;
    TBoundText bound;
    if (m_bytes && value.toByteArray().size() > kShownTextChars) {
        bound = BoundText(value.toByteArray(), QStringConverter::Utf8, QStringConverter::Flag::Stateless,
                          kShownTextChars, kTextViewLineChars);
    } else {
        if (m_bytes) {
            const QByteArray bytes = value.toByteArray();
            text = QString::fromUtf8(bytes);
            // Bytes that are not UTF-8 would come back as U+FFFD.
            if (text.toUtf8() != bytes)
                notice = QStringLiteral("Not UTF-8 text: shown read-only. The Hex view shows its bytes.");
        } else if (!value.isNull()) {
            text = value.toString();
        }
        bound = BoundText(text, kShownTextChars, kTextViewLineChars);
    }
    if (notice.isEmpty() && bound.cut)
        notice = TooLargeNotice();
    else if (notice.isEmpty() && bound.broken)
        notice = LongLinesNotice();
    m_showing = true;
    DBMemo->setPlainText(bound.text);
    m_showing = false;
    showSearchScope(bound);
    if (notice.isEmpty()) {
        m_lineEnds = TLineEnds(text);
        m_editable = m_lineEnds.Restore(DBMemo->document()->toRawText()) == text;
        if (!m_editable)
            notice = QStringLiteral("The editor would change this text: shown read-only.");
    }
    m_notice->Say(notice);
    DBMemo->document()->setModified(false);
    DBMemo->setReadOnly(!active || !link->CanModify() || !m_editable);
}

void TMemoDBViewForm::showSearchScope(const TBoundText &bound)
{
    TShownPart part;
    part.insertedBreaks = bound.BreaksInDocument();
    if (bound.cut) {
        // Read from the link at search time: the data set holds the value anyway.
        const bool bytes = m_bytes;
        part.foundPast = [this, bytes](const QString &text, QTextDocument::FindFlags flags) {
            TFieldDataLink *link = DataLink();
            if (!link || !link->Active())
                return false;
            const QVariant value = link->Value();
            if (bytes)
                return FoundPastShown(value.toByteArray(), kShownTextChars, QStringConverter::Utf8, text, flags);
            return FoundPastShown(value.toString(), kShownTextChars, text, flags);
        };
    }
    m_actions->SetShownPart(std::move(part));
}

void TMemoDBViewForm::ApplyChanges()
{
    TFieldDataLink *link = DataLink();
    if (!link || !m_editable || !DBMemo->document()->isModified() || !link->Edit())
        return;
    // Lines the user did not touch keep their own line ends.
    const QString text = m_lineEnds.Restore(DBMemo->document()->toRawText());
    DBMemo->document()->setModified(false);
    if (m_bytes)
        link->SetBytes(text.toUtf8());
    else
        link->SetText(text);
}

void TMemoDBViewForm::pasteIntoValue(const QString &pasted)
{
    TFieldDataLink *link = DataLink();
    if (!link || !m_editable || DBMemo->isReadOnly() || !link->Edit())
        return;
    // As the paste and then an apply would store it: untouched lines keep their ends.
    const QString text = m_lineEnds.Restore(DBMemo->RawTextWithPaste(pasted));
    DBMemo->document()->setModified(false);
    if (m_bytes)
        link->SetBytes(text.toUtf8());
    else
        link->SetText(text);
}

void TMemoDBViewForm::SaveFieldToFile()
{
    if (!DataLink())
        return;
    // What the memo shows, its edit not applied: the edit stays the user's
    // to keep or drop, with its undo steps.
    if (m_editable && DBMemo->document()->isModified())
        SaveTextToChosenFile(this, m_lineEnds.Restore(DBMemo->document()->toRawText()), GetFileFilter());
    else
        SaveFieldTextToFile(this, DataLink(), GetFileFilter());
}

void TMemoDBViewForm::LoadFieldFromFile()
{
    if (DataLink() && LoadFieldTextFromFile(this, DataLink(), GetFileFilter()))
        showValue();
}

void TMemoDBViewForm::applyFont()
{
    DBMemo->setFont(Unshaped(m_font.Font));
    QPalette palette = DBMemo->palette();
    const QColor color = ToQColor(m_font.Color);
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
    WriteRegString(kFontKey, QStringLiteral("font"), FontToString(m_font, true));
}
