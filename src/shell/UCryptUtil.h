#pragma once
// The stored form of saved passwords: upper-case hexadecimal DES text under
// the program's built-in key.
#include <QString>

// Raises Exception when the password cannot be stored faithfully (a character
// above U+00FF, or a zero character at its end).
QString EncryptPassword(const QString &password);
// Accepts upper- and lower-case digits; raises "Error: not a Hex String".
QString DecryptPassword(const QString &storedText);
// The key text: MD5String of the built-in passphrase.
QString PasswordKeyText();
