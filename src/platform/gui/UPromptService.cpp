/*
 * Shows the program's modal dialogs through one replaceable service. Prompt() creates the
 * Qt-backed TQtPromptService on first use unless SetPromptService installed another. Each dialog
 * method runs its dialog synchronously, owned by the caller's top-level window. The open and save
 * dialogs share runFileDialog and differ only in accept mode and file mode. A cancelled dialog
 * gives an empty string or false.
 */
#include "platform/gui/UPromptService.h"

#include "platform/gui/UFilterString.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>

namespace {
std::unique_ptr<IPromptService> &installed()
{
    static std::unique_ptr<IPromptService> service;
    return service;
}

// With a parent, the dialog is owned by its top-level window rather than by the child widget.
// Without one, it is owned by whichever window is active, which may be null.
QWidget *ownerOr(QWidget *parent) { return parent ? parent->window() : QApplication::activeWindow(); }

QMessageBox::Icon iconOf(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Warning: return QMessageBox::Warning;
    case TPromptKind::Error: return QMessageBox::Critical;
    case TPromptKind::Question: return QMessageBox::Question;
    // Every kind not listed, Information included, gets the information icon.
    default: return QMessageBox::Information;
    }
}

QString runFileDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title, const QString &fileName,
                      const QString &filter, const QString &defaultExt)
{
    QFileDialog dialog(ownerOr(parent), title);
    dialog.setAcceptMode(mode);
    // Opening requires a file that exists, while saving accepts any name, new ones included.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtFilterList(filter);
    // When the converted list is empty, no name filter is set and the dialog keeps its default.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!defaultExt.isEmpty())
        dialog.setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // A cancel and an accepted dialog with no selection both give an empty string, so callers test
    // isEmpty().
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

void TQtPromptService::Message(QWidget *parent, TPromptKind kind, const QString &title, const QString &text)
{
    QMessageBox box(iconOf(kind), title, text, QMessageBox::Ok, ownerOr(parent));
    box.exec();
}

QMessageBox::StandardButton TQtPromptService::Question(QWidget *parent, const QString &title, const QString &text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, ownerOr(parent));
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TQtPromptService::InputText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                    bool *ok)
{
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
    return QFileDialog::getExistingDirectory(ownerOr(parent), title, folder);
}

bool TQtPromptService::Font(QWidget *parent, const QString &title, QFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, ownerOr(parent), title);
    // The caller's font is changed only when the dialog was accepted.
    if (ok)
        font = chosen;
    return ok;
}

IPromptService *Prompt()
{
    auto &service = installed();
    if (!service)
        service = std::make_unique<TQtPromptService>();
    return service.get();
}

std::unique_ptr<IPromptService> SetPromptService(std::unique_ptr<IPromptService> service)
{
    // The previous service goes back to the caller, who now owns it. If the new one is null, the
    // next Prompt() builds a fresh Qt service.
    std::unique_ptr<IPromptService> before = std::move(installed());
    installed() = std::move(service);
    return before;
}
