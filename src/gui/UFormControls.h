#pragma once
// Small controls the forms need that Qt has not as such: a radio group with
// items (chosen index and text, none chosen allowed), a combo box that tells
// when its list is about to drop down, and a file-name edit with a browse
// button.
#include <QComboBox>
#include <QGroupBox>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QToolButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QStringList &items, int columns, QWidget *parent = nullptr);
    // -1 when none is chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The chosen item's text; empty when none is chosen.
    QString ItemText() const;
    QStringList Items() const { return m_items; }

signals:
    // A click on an item, or a change of the chosen item by SetItemIndex.
    void clicked();

private:
    QStringList m_items;
    QButtonGroup *m_group;
};

class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void dropDown();
};

// A line edit (carrying the control's name) with a "..." button beside it.
class TBrowseEdit : public QWidget {
    Q_OBJECT
public:
    TBrowseEdit(const QString &name, QWidget *parent = nullptr);
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *Button() const { return m_button; }

signals:
    void browse();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};
