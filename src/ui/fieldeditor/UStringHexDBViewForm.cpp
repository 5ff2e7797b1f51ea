#include "ui/fieldeditor/UStringHexDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UHexEditor.h"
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
    if (!DataLink())
        return;
    if (HexEditor()->Modified()) // what the editor shows, as WriteBytes would store it
        SaveTextToChosenFile(this, QString::fromLocal8Bit(HexEditor()->Data()), GetFileFilter());
    else
        SaveFieldTextToFile(this, DataLink(), GetFileFilter());
}

void TStringHexDBViewForm::LoadFieldFromFile()
{
    if (DataLink() && LoadFieldTextFromFile(this, DataLink(), GetFileFilter()))
        LoadView();
}
