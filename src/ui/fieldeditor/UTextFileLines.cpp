#include "ui/fieldeditor/UTextFileLines.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "shell/UFileUtil.h"

bool SaveFieldTextToFile(QWidget *view, TFieldDataLink *link, const QString &filter)
{
    const QString fileName = Prompt()->SaveFile(view, QStringLiteral("Save"), QString(), filter, QString());
    if (fileName.isEmpty())
        return false;
    SaveWholeFile(fileName, WithCrLfLineEnds(link->AsText()).toLocal8Bit());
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
