/*
 * Turns 8-bit RTF text into a QString for a given code page. Qt decodes UTF-8 and Latin-1
 * directly. Other code pages go to the system: the Windows conversion API on Windows and iconv
 * elsewhere. A code page of 0 or less, 1252, or one the system cannot convert falls back to the
 * Windows-1252 decoder.
 */
#include "gui/URtfCodePage.h"

#include "platform/UCp1252.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

#ifdef Q_OS_WIN
QString DecodeSystem(const QByteArray &bytes, int codePage, bool *ok)
{
    // The first call only measures; n of 0 means the conversion failed or there were no bytes, and
    // either makes the caller fall back.
    const int n = MultiByteToWideChar(UINT(codePage), 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    *ok = n > 0;
    if (!*ok)
        return {};
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(UINT(codePage), 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(out.data()), n);
    return out;
}
#else
QByteArray IconvName(int codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    // Other code pages are asked for by their CP name: 1251 becomes CP1251.
    default: return "CP" + QByteArray::number(codePage);
    }
}

QString DecodeSystem(const QByteArray &bytes, int codePage, bool *ok)
{
    // iconv_open fails for a code page iconv does not know, and that sets ok to false.
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).constData());
    *ok = cd != iconv_t(-1);
    if (!*ok)
        return {};
    QString out;
    // iconv advances its input pointer, so it works on a copy of the bytes.
    QByteArray in = bytes;
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    QByteArray buffer(4096, Qt::Uninitialized);
    while (srcLeft > 0) {
        char *dst = buffer.data();
        size_t dstLeft = size_t(buffer.size());
        // Each pass converts into the 4096-byte buffer and appends what it produced; E2BIG only
        // means the buffer filled, so the loop empties it and goes on.
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const auto produced = qsizetype(size_t(buffer.size()) - dstLeft);
        out.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), produced / 2));
        if (rc == size_t(-1) && errno != E2BIG) {
            // A bad or cut multi-byte sequence: replace one byte and go on.
            out.append(QChar(0xFFFD));
            ++src;
            --srcLeft;
            // Resets the conversion state after the skipped byte so the next call starts clean.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}
#endif

} // namespace

QString DecodeCodePage(const QByteArray &bytes, int codePage)
{
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    if (codePage == 28591)
        return QString::fromLatin1(bytes);
    if (codePage != 1252 && codePage > 0) {
        bool ok = false;
        QString out = DecodeSystem(bytes, codePage, &ok);
        if (ok)
            return out;
    }
    // 1252, code pages of 0 or less, and those the system could not convert all use the built-in
    // Windows-1252 decoder.
    return DecodeCp1252(bytes);
}

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}
