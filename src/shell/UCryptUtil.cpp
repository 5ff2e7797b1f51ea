#include "shell/UCryptUtil.h"
#include "platform/Exceptions.h"
#include "shell/DESUnit.h"
#include "shell/MD5Unit.h"

namespace {
const QString kPassphrase = QStringLiteral("80716");
}

QString PasswordKeyText()
{
    static const QString key = MD5String(kPassphrase);
    return key;
}

QString EncryptPassword(const QString &password)
{
    // The stored form keeps one byte per character; anything wider would come
    // back as a different password, so it is refused rather than stored mangled.
    for (QChar c : password) {
        if (c.unicode() > 0xFF)
            throw Exception(QStringLiteral(
                "The password can not be saved: it contains a character above U+00FF, "
                "which the saved form cannot keep. Use a password of Latin-1 characters or do not save it."));
    }
    return DesEncryptToHex(password, PasswordKeyText());
}

QString DecryptPassword(const QString &storedText)
{
    return DesDecryptFromHex(storedText, PasswordKeyText());
}
