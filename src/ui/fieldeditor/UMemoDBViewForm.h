#pragma once
// The text view: the field as text in a memo, with Find, Find Next and
// Replace, and a font the user picks once (kept in the settings as a font
// text and used by every text view made afterwards). A value it cannot show
// whole and unchanged (not UTF-8, too large, very long lines) is shown
// read-only with a notice saying why; so is a paste that makes such a value.
#include "gui/UFontUtil.h"
#include "gui/ULimitedTextEdit.h"
#include "ui/fieldeditor/UDBViewForm.h"
#include "ui/fieldeditor/UShownText.h"

#include <QMetaObject>

class TTextSearchActions;
class TViewNotice;

class TMemoDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TMemoDBViewForm(QWidget *parent = nullptr);
    TLimitedTextEdit *DBMemo;
    TTextSearchActions *Actions() const { return m_actions; }
    // Why the value is shown read-only or in part; hidden when it is not.
    TViewNotice *Notice() const { return m_notice; }

    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    void SaveFieldToFile() override;
    void LoadFieldFromFile() override;
    void ApplyChanges() override;
    void ChangeFont() override;

    // The font, character set and colour the memo shows (stored with colour).
    const TFontText &FontText() const { return m_font; }

private:
    void showValue();
    void pasteIntoValue(const QString &pasted);
    // What Find searches besides the shown text.
    void showSearchScope(const TBoundText &bound);
    void applyFont();
    TFontText m_font;
    TTextSearchActions *m_actions;
    QList<QMetaObject::Connection> m_connections;
    TViewNotice *m_notice;
    TLineEnds m_lineEnds;
    bool m_bytes = false;    // the value is bytes, written back as UTF-8
    bool m_editable = false; // shown whole and faithfully
    bool m_showing = false;
};
