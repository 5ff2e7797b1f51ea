#pragma once
// The text view: the field as text in a memo, with Find, Find Next and
// Replace, and a font the user picks once (kept in the settings as a font
// text and used by every text view made afterwards).
#include "platform/gui/UFontUtil.h"
#include "ui/UDBViewForm.h"

#include <QMetaObject>

class QPlainTextEdit;
class TTextSearchActions;

class TMemoDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TMemoDBViewForm(QWidget *parent = nullptr);
    QPlainTextEdit *DBMemo;
    TTextSearchActions *Actions() const { return m_actions; }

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
    void applyFont();
    TFontText m_font;
    TTextSearchActions *m_actions;
    QList<QMetaObject::Connection> m_connections;
    bool m_showing = false;
};
