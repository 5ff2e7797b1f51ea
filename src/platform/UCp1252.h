#pragma once
// Windows-1252, the code page of text files saved by Windows editors. The
// five bytes the code page leaves undefined stand for the C1 controls of the
// same number, as Windows itself reads them, so every byte has a character
// and every such text encodes back to its bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

QString DecodeCp1252(QByteArrayView bytes);
// False (and `out` left unspecified) when the text holds a character the
// code page has no byte for.
bool TryEncodeCp1252(QStringView text, QByteArray &out);
