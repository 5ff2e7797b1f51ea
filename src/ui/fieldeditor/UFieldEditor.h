#pragma once
// A field editor: the non-visual part the SQL window owns, one per kind of
// cell. It holds the data link, the view selector and the edit window, all
// made once and kept between uses (active page, fonts, search entries).
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
class TDataSource;
class TDBViewFormSelector;
class TFieldDataLink;
class TFieldEditForm;

class TFieldEditor : public QObject {
    Q_OBJECT
public:
    ~TFieldEditor() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    QString DataField() const;
    void SetDataField(const QString &name);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // The modal edit window on the current record's field; false without a
    // data source.
    bool Execute();

    TFieldDataLink *DataLink() const { return m_dataLink; }
    TFieldEditForm *EditForm() const;
    TDBViewFormSelector *Selector() const { return m_selector.get(); }

protected:
    // window: the window the edit form is centred on and owned by.
    explicit TFieldEditor(QWidget *window);
    // Builds the link's selector and form; run by the subclass constructor.
    void Build();
    virtual TFieldEditForm *CreateEditForm(QWidget *window) = 0;
    virtual TDBViewFormSelector *CreateViewFormSelector() = 0;

private:
    QWidget *m_window;
    TFieldDataLink *m_dataLink;
    std::unique_ptr<TDBViewFormSelector> m_selector;
    QPointer<TFieldEditForm> m_editForm;
};
