/*
 * Adapts the hex view to a bytes field. BindField picks insert or overwrite mode before the base
 * binds. ValueBytes and WriteBytes map a null value to an empty array and back.
 */
#include "ui/fieldeditor/UBinaryHexDBViewForm.h"

#include "data/UFieldDataLink.h"
#include "gui/UHexEditor.h"

void TBinaryHexDBViewForm::BindField(TFieldDataLink *link)
{
    // The field counts as fixed only for an active link of type ftBytes; a null or inactive link
    // keeps insert mode on.
    const bool fixed = link && link->Active() && link->DataType() == ftBytes;
    HexEditor()->SetAllowInsertMode(!fixed);
    HexEditor()->SetInsertMode(!fixed);
    THexDBViewForm::BindField(link);
}

QByteArray TBinaryHexDBViewForm::ValueBytes(TFieldDataLink *link) const
{
    return link->IsNull() ? QByteArray() : link->AsBytes();
}

void TBinaryHexDBViewForm::WriteBytes(TFieldDataLink *link, const QByteArray &bytes)
{
    link->SetValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

void TBinaryHexDBViewForm::LoadFieldFromFile()
{
    TFieldDataLink *link = DataLink();
    QByteArray bytes;
    if (!link || !ReadChosenFile(bytes))
        return;
    link->Edit();
    WriteBytes(link, bytes);
    LoadView();
}
