/*
 * Keeps a registry that maps a class name to a view-form factory, and the base view that binds to
 * a field data link. CreateDBViewForm builds a view by its registered name and throws for an
 * unknown one. The base view saves the field's bytes to a file chosen through the prompt service,
 * and loads a chosen file back into the field. Its apply, font and unbind hooks do nothing here.
 */
#include "ui/fieldeditor/UDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

QHash<QString, TDBViewFormFactory> &Registry()
{
    // This is a function-local static, so it is built on first use and registrations made during
    // static start-up find it ready.
    static QHash<QString, TDBViewFormFactory> registry;
    return registry;
}

} // namespace

void RegisterDBViewForm(const QString &className, TDBViewFormFactory factory)
{
    // insert replaces any factory already registered under the same name.
    Registry().insert(className, std::move(factory));
}

void UnregisterDBViewForm(const QString &className)
{
    Registry().remove(className);
}

TDBViewForm *CreateDBViewForm(const QString &className, QWidget *parent)
{
    const auto it = Registry().constFind(className);
    if (it == Registry().constEnd())
        throw Exception(QStringLiteral("Class ") + className + QStringLiteral(" not found"));
    return (*it)(parent);
}

TDBViewForm::TDBViewForm(QWidget *parent) : QWidget(parent) {}

QString TDBViewForm::GetFileFilter() const
{
    return QStringLiteral("All (*.*)|*.*");
}

void TDBViewForm::BindField(TFieldDataLink *link)
{
    m_dataLink = link;
}

void TDBViewForm::UnbindField() {}

void TDBViewForm::SaveFieldToFile()
{
    if (m_dataLink)
        SaveToChosenFile([this] { return m_dataLink->AsBytes(); });
}

void TDBViewForm::SaveToChosenFile(const std::function<QByteArray()> &bytesOf)
{
    const QString fileName = Prompt()->SaveFile(this, QStringLiteral("Save"), QString(), GetFileFilter(), QString());
    // An empty name returns before bytesOf is called, so nothing is read or written and no message
    // is shown.
    if (fileName.isEmpty())
        return;
    SaveWholeFile(fileName, bytesOf());
    Prompt()->Message(this, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
}

bool TDBViewForm::ReadChosenFile(QByteArray &bytes)
{
    const QString fileName = Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), GetFileFilter(), QString());
    if (fileName.isEmpty())
        return false;
    // A pipe or a device would keep the window waiting for data that may never come.
    if (const QFileInfo info(fileName); info.exists() && !info.isFile() && !info.isDir())
        throw EInOutError(QStringLiteral("Cannot open file ") + fileName
                          + QStringLiteral(": it is not a regular file"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file ") + fileName + QStringLiteral(": ") + file.errorString());
    bytes = file.readAll();
    // readAll returns whatever it got even on failure, so the error is checked afterwards; when
    // this throws, the caller's array has already been overwritten.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file ") + fileName + QStringLiteral(": ") + file.errorString());
    return true;
}

void TDBViewForm::LoadFieldFromFile()
{
    QByteArray bytes;
    if (!m_dataLink || !ReadChosenFile(bytes))
        return;
    m_dataLink->Edit();
    m_dataLink->SetBytes(bytes);
}

void TDBViewForm::ApplyChanges() {}

void TDBViewForm::ChangeFont() {}
