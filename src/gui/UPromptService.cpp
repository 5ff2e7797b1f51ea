/*
 * Implements the prompt service with Qt dialogs and holds the one installed service. Each dialog
 * is parented to the top-level window of the widget passed in, or to the active window when none
 * is given, and runs modally with exec. Prompt creates the Qt service on first use when nothing is
 * installed. SetPromptService swaps in another service and hands back the previous one, so a test
 * can install its own and put the old one back afterwards.
 */
#include "gui/UPromptService.h"

#include "gui/UFilterString.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {
std::unique_ptr<IPromptService> &installed()
{
    // A function-local static, so the slot is initialised on first use whatever the order of
    // static initialisation; it owns the installed service.
    static std::unique_ptr<IPromptService> service;
    return service;
}

QWidget *ownerOr(QWidget *parent)
{
    // window() lets a dialog opened from a child control belong to its top-level window; with no
    // parent the active window is used, which may be none.
    return parent ? parent->window() : QApplication::activeWindow();
}

QMessageBox::Icon iconOf(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Warning: return QMessageBox::Warning;
    case TPromptKind::Error: return QMessageBox::Critical;
    case TPromptKind::Question: return QMessageBox::Question;
    // Kinds with no message icon of their own fall to the information icon.
    default: return QMessageBox::Information;
    }
}

QString runFileDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title, const QString &fileName,
                      const QString &filter, const QString &defaultExt)
{
    QFileDialog dialog(ownerOr(parent), title);
    dialog.setAcceptMode(mode);
    // Opening needs a file that exists; saving accepts any name, including a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // QtFilterList turns the Windows filter form into Qt name filters; when it gives none the
    // dialog keeps its default filter.
    const QStringList filters = QtFilterList(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!defaultExt.isEmpty())
        dialog.setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // Cancelling and an accepted dialog with no selection both give an empty string, which callers
    // read as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

void TQtPromptService::Message(QWidget *parent, TPromptKind kind, const QString &title, const QString &text)
{
    QMessageBox box(iconOf(kind), title, text, QMessageBox::Ok, ownerOr(parent));
    // Messages name what the user typed ("<p>", a file name): shown as they
    // are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QMessageBox::StandardButton TQtPromptService::Question(QWidget *parent, const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton,
                                                       QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, buttons, ownerOr(parent));
    // The question text is shown as plain text for the same reason as in Message.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // For standard buttons QMessageBox::exec returns the button pressed, so the cast gives that
    // button back.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TQtPromptService::InputText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                    bool *ok)
{
    // ok is passed straight to QInputDialog, which sets it to whether the user confirmed.
    return QInputDialog::getText(ownerOr(parent), title, label, QLineEdit::Normal, text, ok);
}

QString TQtPromptService::OpenFile(QWidget *parent, const QString &title, const QString &fileName,
                                   const QString &filter, const QString &defaultExt)
{
    return runFileDialog(parent, QFileDialog::AcceptOpen, title, fileName, filter, defaultExt);
}

QString TQtPromptService::SaveFile(QWidget *parent, const QString &title, const QString &fileName,
                                   const QString &filter, const QString &defaultExt)
{
    return runFileDialog(parent, QFileDialog::AcceptSave, title, fileName, filter, defaultExt);
}

QString TQtPromptService::Folder(QWidget *parent, const QString &title, const QString &folder)
{
    // Qt's own folder chooser returns an empty string when cancelled.
    return QFileDialog::getExistingDirectory(ownerOr(parent), title, folder);
}

bool TQtPromptService::Font(QWidget *parent, const QString &title, QFont &font, TColor *color)
{
    // Without a colour the stock font dialog is enough, and font changes only when the user
    // confirmed.
    if (!color) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, ownerOr(parent), title);
        if (ok)
            font = chosen;
        return ok;
    }
    // Qt's font dialog has no colour: it is embedded with a colour list below
    // it, the sixteen colours of the Windows font dialog, and the colour
    // handed in first when it is none of them.
    QDialog dialog(ownerOr(parent));
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setWindowTitle(title);
    auto *fonts = new QFontDialog(font, &dialog);
    // The outer dialog supplies the buttons, and the non-native form is needed for the dialog to
    // sit inside another as a widget.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Qt::Widget makes the font dialog a child widget of the outer dialog rather than a window of
    // its own.
    fonts->setWindowFlags(Qt::Widget);
    auto *colors = new QComboBox(&dialog);
    colors->setObjectName(QStringLiteral("cbColor"));
    auto *colorLabel = new QLabel(QStringLiteral("&Color:"), &dialog);
    colorLabel->setBuddy(colors);
    static const char *const kNames[] = {"Black",  "Maroon", "Green", "Olive",  "Navy", "Purple",  "Teal", "Gray",
                                         "Silver", "Red",    "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
    // Each entry shows a 16 by 12 swatch and keeps the colour value as qint32 item data, which
    // findData and currentData use later.
    auto addColor = [colors](int index, TColor value, const QString &name) {
        QPixmap swatch(16, 12);
        swatch.fill(ToQColor(value));
        colors->insertItem(index, QIcon(swatch), name, QVariant::fromValue(qint32(value)));
    };
    for (const char *name : kNames) {
        TColor value = 0;
        // Each name is looked up with the cl prefix of the colour names, and the list shows it
        // without.
        StringToColor(QStringLiteral("cl") + QLatin1String(name), &value);
        addColor(colors->count(), value, QLatin1String(name));
    }
    // findData matches the exact stored value, so a colour equal to one of the sixteen selects
    // that entry.
    const int current = colors->findData(QVariant::fromValue(qint32(*color)));
    if (current >= 0) {
        colors->setCurrentIndex(current);
    } else {
        // Any other colour goes first, with a separator at index 1 setting it apart from the
        // sixteen; a leading cl is removed so its name reads like theirs.
        QString name = ColorToString(*color);
        if (name.startsWith(QLatin1String("cl")))
            name.remove(0, 2);
        addColor(0, *color, name);
        colors->insertSeparator(1);
        colors->setCurrentIndex(0);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colors);
    colorRow->addStretch(1);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts, 1);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    // On cancel neither font nor color is touched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The colour is read from the selected entry's data, so it is the exact value stored and not
    // one rebuilt from its name.
    font = fonts->currentFont();
    *color = TColor(colors->currentData().value<qint32>());
    return true;
}

IPromptService *Prompt()
{
    auto &service = installed();
    // Created lazily: after SetPromptService(nullptr), the next call builds the Qt dialogs again.
    if (!service)
        service = std::make_unique<TQtPromptService>();
    return service.get();
}

std::unique_ptr<IPromptService> SetPromptService(std::unique_ptr<IPromptService> service)
{
    // before is nullptr when nothing was installed and Prompt was never called.
    std::unique_ptr<IPromptService> before = std::move(installed());
    installed() = std::move(service);
    return before;
}
