/*
 * The hex view for binary fields, made editable. Fixed-length byte fields lose insert mode, an
 * empty byte array is stored as null, and a file's content can be loaded into the field.
 */
#include "ui/UBinaryHexDBViewForm.h"

#include "platform/Exceptions.h"
#include "platform/gui/UHexEditor.h"
#include "platform/gui/UPromptService.h"
#include "ui/data/UFieldDataLink.h"

#include <QFile>

void TBinaryHexDBViewForm::BindField(TFieldDataLink *link)
{
    // Fixed means an active bytes field, whose length must not change, so the editor can only
    // overwrite. A null link or any other type allows inserting.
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
    // Empty bytes are written as a null value, the mirror of ValueBytes reading a null value as
    // empty.
    link->SetValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
}

void TBinaryHexDBViewForm::LoadFieldFromFile()
{
    TFieldDataLink *link = DataLink();
    if (!link)
        return;
    // An empty name means the dialog was cancelled, and the field stays untouched.
    const QString fileName = Prompt()->OpenFile(this, QStringLiteral("Open"), QString(), GetFileFilter(), QString());
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file ") + fileName + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll can return partial data after a read error, so the error state is checked before
    // anything reaches the field.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file ") + fileName + QStringLiteral(": ") + file.errorString());
    // The link is put into editing before the value is set, and the view reloads afterwards to
    // show the new bytes.
    link->Edit();
    WriteBytes(link, bytes);
    LoadView();
}
