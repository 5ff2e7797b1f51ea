#include "ui/fieldeditor/UStringHexDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UHexEditor.h"
#include "gui/UPromptService.h"
#include "platform/Exceptions.h"
#include "platform/UText.h"
#include "ui/fieldeditor/UTextFileLines.h"

QByteArray TStringHexDBViewForm::ValueBytes(TFieldDataLink *link) const
{
    return link->AsText().toUtf8();
}

void TStringHexDBViewForm::WriteBytes(TFieldDataLink *link, const QByteArray &bytes)
{
    // Emptied, it is the empty text, as on the Text tab (Qt's drivers would
    // store a string that was never allocated as NULL).
    const QString text = QString::fromUtf8(bytes);
    link->SetText(text.isNull() ? QStringLiteral("") : text);
}

void TStringHexDBViewForm::CheckEditIsText() const
{
    if (!HexEditor()->Modified())
        return;
    const QByteArray bytes = HexEditor()->Data();
    if (!IsValidUtf8Text(bytes))
        throw ERefusal(QStringLiteral("The Hex tab holds bytes that are not valid UTF-8 text, which a text value "
                                      "cannot hold as they are: correct them or undo the edit."));
}

void TStringHexDBViewForm::ApplyChanges()
{
    CheckEditIsText();
    THexDBViewForm::ApplyChanges();
}

void TStringHexDBViewForm::SaveFieldToFile()
{
    if (!DataLink())
        return;
    CheckEditIsText();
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
