#pragma once
// The code page of a DBF table, named by the header's language driver byte,
// through the system's converters (ICU behind Qt).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace dbf {

// The character set a language driver byte names ("IBM866", "windows-1252",
// ...), or nullptr when it names none.
const char *codePageOfDriver(quint8 languageDriver);

class CodePage {
public:
    // Latin-1: every byte is the letter of its number.
    CodePage() = default;
    explicit CodePage(const QString &name);

    // Empty for Latin-1.
    QString name() const { return m_name; }
    // The name given when this build has no converter for it (then Latin-1).
    QString missing() const { return m_missing; }

    // ok: false when some bytes are no text of the code page.
    QString decode(QByteArrayView bytes, bool *ok = nullptr) const;
    // ok: false when some letter has no bytes in the code page.
    QByteArray encode(const QString &text, bool *ok) const;

private:
    QString convert(QByteArrayView bytes) const;
    QByteArray convert(const QString &text) const;

    QString m_name;
    QString m_missing;
    // ICU's IBM PC code pages trade 1A, 1C and 7F for U+001C, U+007F and
    // U+001A; DOS and Windows read those bytes as the ASCII they are.
    bool m_swapsControls = false;
    mutable QStringDecoder m_decoder;
    mutable QStringEncoder m_encoder;
};

}
