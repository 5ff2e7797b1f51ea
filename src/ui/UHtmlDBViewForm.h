#pragma once
// The HTML view: the field's text rendered, read-only. Nothing is loaded
// from outside and links lead nowhere: the content comes from a database.
#include "ui/UDBViewForm.h"

class TSafeTextBrowser;

class THtmlDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit THtmlDBViewForm(QWidget *parent = nullptr);
    TSafeTextBrowser *WebBrowser;
    QString GetFileFilter() const override;
    void BindField(TFieldDataLink *link) override;
};
