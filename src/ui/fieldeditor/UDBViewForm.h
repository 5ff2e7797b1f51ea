#pragma once
// One content view of a field editor (text, hex, image...), living on a tab
// of the edit window. Views are registered by their class name and created
// by the selectors from that name, so a new view is added by registering it.
#include <QWidget>
#include <functional>

class QAction;
class TFieldDataLink;

class TDBViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TDBViewForm(QWidget *parent = nullptr);

    TFieldDataLink *DataLink() const { return m_dataLink; }
    // The view's search commands, or nullptr.
    QAction *FindAction = nullptr;
    QAction *FindNextAction = nullptr;
    QAction *ReplaceAction = nullptr;

    virtual QString GetFileFilter() const;
    virtual void BindField(TFieldDataLink *link);
    virtual void UnbindField();
    // Writes the value to a file the user picks, byte for byte.
    virtual void SaveFieldToFile();
    // Replaces the value by a file's bytes (raises when the field may not change).
    virtual void LoadFieldFromFile();
    // Writes edits the view still holds into the field.
    virtual void ApplyChanges();
    virtual void ChangeFont();

protected:
    // The bytes of a file the user picks; false when none is picked.
    bool ReadChosenFile(QByteArray &bytes);
    // Writes the bytes (taken once a file is picked) to a file the user picks.
    void SaveToChosenFile(const std::function<QByteArray()> &bytes);

private:
    TFieldDataLink *m_dataLink = nullptr;
};

using TDBViewFormFactory = std::function<TDBViewForm *(QWidget *parent)>;

// Registers a view under its class name (a later registration replaces it).
void RegisterDBViewForm(const QString &className, TDBViewFormFactory factory);
void UnregisterDBViewForm(const QString &className);
// Creates the registered view; raises EClassNotFound when none is registered.
TDBViewForm *CreateDBViewForm(const QString &className, QWidget *parent);
