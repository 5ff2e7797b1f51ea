/*
 * Builds small form widgets. TRadioGroup lays its items out as radio buttons whose button-group
 * ids equal their item indexes, TDropDownComboBox signals just before its list opens, and
 * TBrowseEdit pairs a named line edit with a browse button.
 */
#include "gui/UFormControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

TRadioGroup::TRadioGroup(const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(parent), m_items(items), m_group(new QButtonGroup(this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        // Items fill rows left to right, so with 5 items in 2 columns item 4 sits at row 2, column
        // 0.
        grid->addWidget(button, i / columns, i % columns);
    }
    // idClicked comes only from user clicks, so SetItemIndex emits clicked itself.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { emit clicked(); });
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // Setting the current index again emits nothing.
    if (index == ItemIndex())
        return;
    if (index < 0 || index >= m_items.size()) {
        // Clearing needs the group's exclusivity off for a moment.
        if (QAbstractButton *checked = m_group->checkedButton()) {
            m_group->setExclusive(false);
            checked->setChecked(false);
            m_group->setExclusive(true);
        }
    } else {
        m_group->button(index)->setChecked(true);
    }
    emit clicked();
}

QString TRadioGroup::ItemText() const
{
    const int index = ItemIndex();
    return index >= 0 ? m_items.at(index) : QString();
}

void TDropDownComboBox::showPopup()
{
    // Emitted before the popup opens, so a slot can still fill the list.
    emit dropDown();
    QComboBox::showPopup();
}

TBrowseEdit::TBrowseEdit(const QString &name, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    m_edit->setObjectName(name);
    m_button->setObjectName(name + QStringLiteral("Browse"));
    m_button->setText(QStringLiteral("..."));
    m_button->setAccessibleName(QStringLiteral("Browse"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    // Focus given to the widget goes to the line edit.
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &TBrowseEdit::browse);
}
