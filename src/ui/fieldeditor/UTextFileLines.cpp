#include "ui/fieldeditor/UTextFileLines.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"

#include <QSaveFile>

bool SaveFieldTextToFile(QWidget *view, TFieldDataLink *link, const QString &filter)
{
    const QString fileName = Prompt()->SaveFile(view, QStringLiteral("Save"), QString(), filter, QString());
    if (fileName.isEmpty())
        return false;
    const QByteArray bytes = WithCrLfLineEnds(link->AsText()).toLocal8Bit();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write file ") + fileName + QStringLiteral(": ") + file.errorString());
    Prompt()->Message(view, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
    return true;
}

bool LoadFieldTextFromFile(QWidget *view, TFieldDataLink *link, const QString &filter)
{
    const QString fileName = Prompt()->OpenFile(view, QStringLiteral("Open"), QString(), filter, QString());
    if (fileName.isEmpty())
        return false;
    const QString text = LoadTextFromFile(fileName);
    link->Edit();
    link->SetText(text);
    return true;
}
