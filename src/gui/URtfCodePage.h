#pragma once
// Decodes the 8-bit text of an RTF document (\'hh escapes and plain bytes)
// in a Windows code page. Windows-1252 reads as the platform's decoder does
// (its five undefined bytes as the C1 controls of the same number, as
// Windows reads them), so an edit writes those characters back; bytes
// another code page cannot decode become U+FFFD.
#include <QByteArray>
#include <QString>

QString DecodeCodePage(const QByteArray &bytes, int codePage);
// The code page of an RTF \fcharset; 0 when the charset leaves it to the document.
int CodePageOfCharset(int charset);
