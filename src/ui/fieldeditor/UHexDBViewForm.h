#pragma once
// The hex views of a field on the hex editor: what the three share (loading,
// read-only from the link, the search actions, writing back only a real
// modification). Each view converts the value its own way.
#include "ui/fieldeditor/UDBViewForm.h"

#include <QByteArray>
#include <QMetaObject>

class THexEditor;
struct THexSearchActions;

class THexDBViewForm : public TDBViewForm {
    Q_OBJECT
public:
    explicit THexDBViewForm(QWidget *parent = nullptr);
    ~THexDBViewForm() override;

    void BindField(TFieldDataLink *link) override;
    void UnbindField() override;
    // The file gets what the editor shows, edits not yet applied included.
    void SaveFieldToFile() override;
    void LoadFieldFromFile() override;
    void ApplyChanges() override;
    THexEditor *HexEditor() const { return m_editor; }
    THexSearchActions *Actions() const { return m_actions; }

protected:
    // The bytes the editor shows for the field's value.
    virtual QByteArray ValueBytes(TFieldDataLink *link) const = 0;
    // Sets the field from the editor's bytes.
    virtual void WriteBytes(TFieldDataLink *link, const QByteArray &bytes) = 0;
    void LoadView();

private:
    THexEditor *m_editor;
    THexSearchActions *m_actions;
    QList<QMetaObject::Connection> m_connections;
};

// Registers the string, bytes and large-object hex views.
void RegisterHexDBViewForms();
