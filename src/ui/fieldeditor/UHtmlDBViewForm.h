#pragma once
// The HTML view: the field's text rendered, read-only. Nothing is loaded
// from outside and links lead nowhere: the content comes from a database.
// A page too large or too deeply nested to build quickly is not shown; a
// notice says why.
#include "ui/fieldeditor/UDBViewForm.h"

class TSafeTextBrowser;
class TViewNotice;

class THtmlDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit THtmlDBViewForm(QWidget *parent = nullptr);
    TSafeTextBrowser *WebBrowser;
    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    TViewNotice *Notice() const { return m_notice; }

    // Pages beyond these are not shown (they would take seconds to build).
    static constexpr qsizetype kMaxChars = 1024 * 1024;
    static constexpr int kMaxDepth = 500;
    static constexpr int kMaxTableRows = 2000;

private:
    TViewNotice *m_notice;
};
