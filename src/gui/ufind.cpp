/*
 * Runs the hex editor's Find dialog: ShowFindDialog presets TdlgFind from the last TFindRec, runs
 * it modally and on OK writes the entry back. An undecided "Find text" box lets IsHexText choose
 * hex or text from the entry itself.
 */
#include "gui/ufind.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool IsHexText(const QString &text)
{
    // An empty or blank-only entry is not hex, so an undecided box makes it text.
    if (text.trimmed().isEmpty())
        return false;
    for (QChar c : text) {
        const char ch = c.toLatin1();
        // Blanks may stand anywhere, so "41 42" and "4142" both pass, while "4G" fails at the G.
        const bool ok =
            c == QLatin1Char(' ') || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
        if (!ok || c.unicode() > 0x7F)
            return false;
    }
    return true;
}

QByteArray HexToBytes(const QString &text, bool swapNibbles)
{
    QByteArray out;
    // high holds the first digit of a pair and is -1 between pairs; a digit still held when the
    // text ends is dropped.
    int high = -1;
    for (QChar c : text) {
        // Characters above 0x7F become 0 and are skipped like any other non-digit.
        const char ch = c.unicode() <= 0x7F ? c.toLatin1() : 0;
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
            continue;
        }
        // For "1A": high is 1 and v is 10, giving 0x1A, or 0xA1 when swapped.
        out.append(static_cast<char>(swapNibbles ? (v << 4) | high : (high << 4) | v));
        high = -1;
    }
    return out;
}

TdlgFind::TdlgFind(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("Find"));
    auto *label = new QLabel(QStringLiteral("Enter text or hex data to search for:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    label->setBuddy(edFind);
    cbText = new QCheckBox(QStringLiteral("Find text"), this);
    cbText->setObjectName(QStringLiteral("cbText"));
    cbText->setTristate(true);
    cbText->setCheckState(Qt::PartiallyChecked);
    cbNoCase = new QCheckBox(QStringLiteral("Ignore case"), this);
    cbNoCase->setObjectName(QStringLiteral("cbNoCase"));
    Button1 = new QPushButton(QStringLiteral("Find"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    // It stays off until edFindChange sees a non-empty entry, so an empty search cannot be
    // accepted.
    Button1->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *checks = new QHBoxLayout;
    checks->addWidget(cbText);
    checks->addWidget(cbNoCase);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edFind);
    layout->addLayout(checks);
    layout->addLayout(buttons);
    resize(310, 98);

    connect(edFind, &QLineEdit::textChanged, this, &TdlgFind::edFindChange);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    edFind->setFocus();
}

void TdlgFind::edFindChange()
{
    Button1->setEnabled(!edFind->text().isEmpty());
}

bool ShowFindDialog(TFindRec &rec, QWidget *parent)
{
    TdlgFind dialog(parent);
    dialog.edFind->setText(rec.Text);
    // Only a remembered entry fixes the box; without one it stays undecided.
    if (!rec.Text.isEmpty())
        dialog.cbText->setCheckState(rec.IsText ? Qt::Checked : Qt::Unchecked);
    dialog.cbNoCase->setChecked(rec.IgnoreCase);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rec.Text = dialog.edFind->text();
    const Qt::CheckState state = dialog.cbText->checkState();
    // An undecided box resolves by content, so "ab 01" gives IsText false and "hello" gives true;
    // a checked or unchecked box wins over the content.
    rec.IsText = state == Qt::PartiallyChecked ? !IsHexText(rec.Text) : state == Qt::Checked;
    rec.Data = rec.Text.toLocal8Bit();
    rec.IgnoreCase = dialog.cbNoCase->isChecked();
    return true;
}
