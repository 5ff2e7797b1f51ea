#include "platform/dbf/DbfCodePage.h"

#include <algorithm>

namespace dbf {

const char *codePageOfDriver(quint8 languageDriver)
{
    switch (languageDriver) {
    case 0x01:                  // DOS USA
    case 0x09:                  // Dutch OEM
    case 0x0B:                  // Finnish OEM
    case 0x0D:                  // French OEM
    case 0x0F:                  // German OEM
    case 0x11:                  // Italian OEM
    case 0x15:                  // Swedish OEM
    case 0x18:                  // Spanish OEM
    case 0x19:                  // English OEM (Britain)
    case 0x1B: return "IBM437"; // English OEM (US)
    case 0x02:                  // DOS Multilingual
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37: return "IBM850"; // the "OEM*" variants
    case 0x1F:                  // Czech OEM
    case 0x22:                  // Hungarian OEM
    case 0x23:                  // Polish OEM
    case 0x40:                  // Romanian OEM
    case 0x64:                  // Eastern European MS-DOS
    case 0x87: return "IBM852"; // Slovenian OEM
    case 0x24: return "IBM860"; // Portuguese OEM
    case 0x1C:                  // French OEM (Canada)
    case 0x6C: return "IBM863"; // French-Canadian MS-DOS
    case 0x08:                  // Danish OEM
    case 0x17:                  // Norwegian OEM
    case 0x66: return "IBM865"; // Nordic MS-DOS
    case 0x26:                  // Russian OEM
    case 0x65: return "IBM866"; // Russian MS-DOS
    case 0x67: return "IBM861";
    case 0x6A:
    case 0x86: return "IBM737";
    case 0x6B:
    case 0x88: return "IBM857";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59: return "windows-1252";
    case 0x13:
    case 0x7B: return "Shift_JIS";
    case 0x4D:
    case 0x7A: return "GBK";
    case 0x4E:
    case 0x79: return "windows-949";
    case 0x4F:
    case 0x78: return "Big5";
    case 0x50:
    case 0x7C: return "windows-874";
    case 0x7D: return "windows-1255";
    case 0x7E: return "windows-1256";
    case 0xC8: return "windows-1250";
    case 0xC9: return "windows-1251";
    case 0xCA: return "windows-1254";
    case 0xCB: return "windows-1253";
    case 0xCC: return "windows-1257";
    default: return nullptr;
    }
}

namespace {

// 1A <-> 1C <-> 7F as ICU's IBM code pages read them, and back.
char16_t asciiControl(char16_t c)
{
    switch (c) {
    case 0x1C: return 0x1A;
    case 0x7F: return 0x1C;
    case 0x1A: return 0x7F;
    default: return c;
    }
}
char16_t icuControl(char16_t c)
{
    switch (c) {
    case 0x1A: return 0x1C;
    case 0x1C: return 0x7F;
    case 0x7F: return 0x1A;
    default: return c;
    }
}

}

CodePage::CodePage(const QString &name)
    : m_name(name), m_decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless),
      m_encoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless)
{
    if (!m_decoder.isValid() || !m_encoder.isValid()) {
        m_missing = name;
        m_name.clear();
        return;
    }
    m_swapsControls = QString(m_decoder.decode(QByteArrayView("\x1A\x1C\x7F", 3))) == QStringView(u"\x1C\x7F\x1A");
    m_decoder.resetState();
}

QString CodePage::convert(QByteArrayView bytes) const
{
    m_decoder.resetState();
    QString text = m_decoder.decode(bytes);
    if (m_swapsControls) {
        for (QChar &c : text)
            c = QChar(asciiControl(c.unicode()));
    }
    return text;
}

QByteArray CodePage::convert(const QString &text) const
{
    QString in = text;
    if (m_swapsControls) {
        for (QChar &c : in)
            c = QChar(icuControl(c.unicode()));
    }
    m_encoder.resetState();
    return m_encoder.encode(in);
}

// Whether a conversion lost something is told by converting back: Qt's
// error flag survives resetState() on some converters and is never set on
// others.
QString CodePage::decode(QByteArrayView bytes, bool *ok) const
{
    if (m_name.isEmpty()) {
        if (ok)
            *ok = true;
        return QString::fromLatin1(bytes);
    }
    QString text = convert(bytes);
    if (ok)
        *ok = convert(text) == bytes;
    return text;
}

QByteArray CodePage::encode(const QString &text, bool *ok) const
{
    if (m_name.isEmpty()) {
        *ok = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        return text.toLatin1();
    }
    // In pieces: a large memo is not held twice more for the check.
    const qsizetype pieceSize = 1 << 20;
    QByteArray out;
    out.reserve(text.size());
    *ok = true;
    for (qsizetype pos = 0; pos < text.size();) {
        qsizetype n = std::min(pieceSize, text.size() - pos);
        if (pos + n < text.size() && text[pos + n - 1].isHighSurrogate())
            --n;
        const QString piece = text.mid(pos, n);
        const QByteArray bytes = convert(piece);
        *ok = *ok && convert(QByteArrayView(bytes)) == piece;
        out += bytes;
        pos += n;
    }
    return out;
}

}
