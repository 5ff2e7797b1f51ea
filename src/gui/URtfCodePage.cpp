#include "gui/URtfCodePage.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

// 0x80..0x9F of windows-1252; the rest of the page is Latin-1. Built in so
// the common case does not depend on the system's converters.
constexpr char16_t Cp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                     0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString DecodeCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

#ifdef Q_OS_WIN
QString DecodeSystem(const QByteArray &bytes, int codePage, bool *ok)
{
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
    default: return "CP" + QByteArray::number(codePage);
    }
}

QString DecodeSystem(const QByteArray &bytes, int codePage, bool *ok)
{
    iconv_t cd = iconv_open("UTF-16LE", IconvName(codePage).constData());
    *ok = cd != iconv_t(-1);
    if (!*ok)
        return {};
    QString out;
    QByteArray in = bytes;
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    QByteArray buffer(4096, Qt::Uninitialized);
    while (srcLeft > 0) {
        char *dst = buffer.data();
        size_t dstLeft = size_t(buffer.size());
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const auto produced = qsizetype(size_t(buffer.size()) - dstLeft);
        out.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), produced / 2));
        if (rc == size_t(-1) && errno != E2BIG) {
            // A bad or cut multi-byte sequence: replace one byte and go on.
            out.append(QChar(0xFFFD));
            ++src;
            --srcLeft;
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
