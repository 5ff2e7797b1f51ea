#pragma once
// Decodes the 8-bit text of an RTF document (\'hh escapes and plain bytes)
// in a Windows code page. Undecodable bytes become U+FFFD.
#include <QByteArray>
#include <QString>

QString DecodeCodePage(const QByteArray &bytes, int codePage);
// The code page of an RTF \fcharset; 0 when the charset leaves it to the document.
int CodePageOfCharset(int charset);
