/*
 * Moves a field's text to and from files the user picks through the prompt service. Saving writes
 * the text with CR LF line ends in the local 8-bit encoding and then reports the file name.
 * Loading puts the file's text into the field after Edit. A cancelled dialog returns false and
 * leaves the field and files alone.
 */
#include "ui/fieldeditor/UTextFileLines.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "platform/UText.h"
#include "shell/UFileUtil.h"

bool SaveFieldTextToFile(QWidget *view, TFieldDataLink *link, const QString &filter)
{
    // Bytes that are not UTF-8 would be written as replacement characters.
    if (const QVariant value = link->Value(); value.typeId() == QMetaType::QByteArray) {
        // Only a byte-array value is checked here; any other value goes straight to AsText.
        if (!IsValidUtf8Text(value.toByteArray()))
            throw ERefusal(QStringLiteral("The value is not UTF-8 text: saved as text its bytes would be changed. "
                                          "The Hex tab saves them unchanged."));
    }
    return SaveTextToChosenFile(view, link->AsText(), filter);
}

bool SaveTextToChosenFile(QWidget *view, const QString &text, const QString &filter)
{
    const QString fileName = Prompt()->SaveFile(view, QStringLiteral("Save"), QString(), filter, QString());
    if (fileName.isEmpty())
        return false;
    SaveWholeFile(fileName, WithCrLfLineEnds(text).toLocal8Bit());
    Prompt()->Message(view, TPromptKind::Information, QStringLiteral("Quorvane"),
                      QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
    return true;
}

bool LoadFieldTextFromFile(QWidget *view, TFieldDataLink *link, const QString &filter)
{
    const QString fileName = Prompt()->OpenFile(view, QStringLiteral("Open"), QString(), filter, QString());
    if (fileName.isEmpty())
        return false;
    const QString text = LoadValidTextFromFile(fileName);
    link->Edit();
    link->SetText(text);
    return true;
}
