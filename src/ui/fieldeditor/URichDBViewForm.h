#pragma once
// The "Rich" view of a large object: the value's RTF in a text editor. The
// field is written only after a real edit, so RTF from elsewhere is never
// re-encoded by just looking at it. A value that is not RTF is shown empty
// and locked, with a notice saying why.
#include "ui/fieldeditor/UDBViewForm.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

class QTextEdit;
class TViewNotice;

class TRichDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit TRichDBViewForm(QWidget *parent = nullptr);

    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    // The file gets the document shown, an edit not yet written included.
    void SaveFieldToFile() override;
    void ApplyChanges() override;
    QTextEdit *Editor() const { return DBRichEdit; }
    // Why the value is not shown; hidden when it is.
    TViewNotice *Notice() const { return m_notice; }

private:
    void showValue();
    // True when the stored value holds nothing the view does not show, or
    // the user, told what that is, answers Yes to question.
    bool mayDropUnshown(const QString &question);
    QTextEdit *DBRichEdit;
    TViewNotice *m_notice;
    QMetaObject::Connection m_changed;
    bool m_bound = false;
    bool m_writing = false;
    QStringList m_unshown;               // what the stored value holds that the view does not
    std::optional<QByteArray> m_written; // the value the view last wrote, while it shows that
};

void RegisterRichDBViewForm();
