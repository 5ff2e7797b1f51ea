/*
 * Runs the hex editor's Replace dialog, built like Find with a second entry for the replacement
 * and its own undecided "Is text" box. ShowReplaceDialog presets a TdlgReplace from the last
 * TReplaceRec, runs it modally and on OK writes both entries back, deciding each one's kind, text
 * or hex, separately by the same rule as Find. Replace and Replace All both close the dialog as
 * accepted; only Replace All sets the flag that ShowReplaceDialog copies into ReplaceAll.
 */
#include "gui/ureplace.h"

#include "gui/ufind.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box starts partially checked, which decided treats as undecided.
QCheckBox *threeState(const QString &text, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    return box;
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// When undecided, the entry is hex if IsHexText accepts it, so "0A 0D" is hex and "done" is text;
// otherwise the box's own state decides.
bool decided(Qt::CheckState state, const QString &entry)
{
    return state == Qt::PartiallyChecked ? !IsHexText(entry) : state == Qt::Checked;
}

} // namespace

TdlgReplace::TdlgReplace(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgReplace"));
    setWindowTitle(QStringLiteral("Replace"));
    auto *label1 = new QLabel(QStringLiteral("Enter text or hex data to search for:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    label1->setBuddy(edFind);
    cbFindText = threeState(QStringLiteral("Find text"), QStringLiteral("cbFindText"), this);
    cbNoCase = new QCheckBox(QStringLiteral("Ignore case"), this);
    cbNoCase->setObjectName(QStringLiteral("cbNoCase"));
    auto *label2 = new QLabel(QStringLiteral("Enter replacement text or hex data:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    label2->setBuddy(edReplace);
    cbReplaceText = threeState(QStringLiteral("Is text"), QStringLiteral("cbReplaceText"), this);
    Button1 = button(QStringLiteral("&Replace"), QStringLiteral("Button1"), this);
    Button1->setDefault(true);
    // Both action buttons start off and follow only the find entry, so an empty replacement still
    // lets the dialog be accepted.
    Button1->setEnabled(false);
    Button3 = button(QStringLiteral("Replace &All"), QStringLiteral("Button3"), this);
    Button3->setEnabled(false);
    Button2 = button(QStringLiteral("Cancel"), QStringLiteral("Button2"), this);

    auto *findChecks = new QHBoxLayout;
    findChecks->addWidget(cbFindText);
    findChecks->addWidget(cbNoCase);
    findChecks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(edFind);
    layout->addLayout(findChecks);
    layout->addWidget(label2);
    layout->addWidget(edReplace);
    layout->addWidget(cbReplaceText);
    layout->addLayout(buttons);
    resize(310, 156);

    connect(edFind, &QLineEdit::textChanged, this, &TdlgReplace::edFindChange);
    // Edits to the replacement run the same check, which reads only the find entry.
    connect(edReplace, &QLineEdit::textChanged, this, &TdlgReplace::edFindChange);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button3, &QPushButton::clicked, this, &TdlgReplace::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    edFind->setFocus();
}

void TdlgReplace::edFindChange()
{
    const bool any = !edFind->text().isEmpty();
    Button1->setEnabled(any);
    Button3->setEnabled(any);
}

void TdlgReplace::Button3Click()
{
    // The flag is set before accept so it is in place when exec returns Accepted; Button1 accepts
    // without it, leaving it false.
    m_replaceAllPressed = true;
    accept();
}

bool ShowReplaceDialog(TReplaceRec &rec, QWidget *parent)
{
    TdlgReplace dialog(parent);
    dialog.edFind->setText(rec.FindText);
    dialog.edReplace->setText(rec.ReplaceText);
    // Boxes are fixed only for remembered entries; an empty entry keeps its box undecided.
    if (!rec.FindText.isEmpty())
        dialog.cbFindText->setCheckState(rec.FindIsText ? Qt::Checked : Qt::Unchecked);
    if (!rec.ReplaceText.isEmpty())
        dialog.cbReplaceText->setCheckState(rec.ReplaceIsText ? Qt::Checked : Qt::Unchecked);
    dialog.cbNoCase->setChecked(rec.IgnoreCase);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rec.FindText = dialog.edFind->text();
    rec.ReplaceText = dialog.edReplace->text();
    rec.FindIsText = decided(dialog.cbFindText->checkState(), rec.FindText);
    rec.ReplaceIsText = decided(dialog.cbReplaceText->checkState(), rec.ReplaceText);
    rec.FindData = rec.FindText.toLocal8Bit();
    rec.ReplaceData = rec.ReplaceText.toLocal8Bit();
    rec.IgnoreCase = dialog.cbNoCase->isChecked();
    // Each call builds a new dialog whose flag starts false, so ReplaceAll is true only when
    // Replace All closed this one.
    rec.ReplaceAll = dialog.ReplaceAllPressed();
    return true;
}
