#pragma once
// The hex view of a field: the value's bytes, read-only here. It stands for
// the string, bytes and large-object hex views until their editing arrives.
#include "ui/UDBViewForm.h"

class THexViewer;

class THexDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit THexDBViewForm(QWidget *parent = nullptr);

    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    THexViewer *Viewer() const { return m_viewer; }

private:
    void showValue();
    THexViewer *m_viewer;
    QMetaObject::Connection m_changed;
};

// Registers the hex view under the three hex view class names.
void RegisterHexDBViewForms();
