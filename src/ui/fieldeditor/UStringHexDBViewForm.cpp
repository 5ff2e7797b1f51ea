#include "ui/fieldeditor/UStringHexDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UPromptService.h"
#include "ui/fieldeditor/UTextFileLines.h"

QByteArray TStringHexDBViewForm::ValueBytes(TFieldDataLink *link) const
{
    return link->AsText().toLocal8Bit();
}

void TStringHexDBViewForm::WriteBytes(TFieldDataLink *link, const QByteArray &bytes)
{
    link->SetText(QString::fromLocal8Bit(bytes));
}

void TStringHexDBViewForm::SaveFieldToFile()
{
    if (DataLink())
        SaveFieldTextToFile(this, DataLink(), GetFileFilter());
}

void TStringHexDBViewForm::LoadFieldFromFile()
{
    if (DataLink() && LoadFieldTextFromFile(this, DataLink(), GetFileFilter()))
        LoadView();
}
