/*
 * Reads a null large object as no bytes and writes every edit back through SetBytes, an empty one
 * included.
 */
#include "ui/fieldeditor/UBlobHexDBViewForm.h"

#include "data/UFieldDataLink.h"

QByteArray TBlobHexDBViewForm::ValueBytes(TFieldDataLink *link) const
{
    return link->IsNull() ? QByteArray() : link->AsBytes();
}

void TBlobHexDBViewForm::WriteBytes(TFieldDataLink *link, const QByteArray &bytes)
{
    link->SetBytes(bytes);
}
