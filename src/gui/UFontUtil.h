#pragma once
// The one-line font text kept in the settings:
//   1, "Tahoma", 8, [Bold|Italic], [clWindowText]
// character set, name, size in points, styles and, when asked, the colour
// written as the colour's identifier or "$" and eight hex digits. Qt fonts
// have neither a character set nor a colour, so TFontText carries both.
#include <QColor>
#include <QFont>
#include <QString>

using TColor = qint32; // blue-green-red order; system colours 0xFF0000nn

constexpr TColor clWindowText = TColor(0xFF000008);
constexpr int DEFAULT_CHARSET = 1;

struct TFontText {
    QFont Font;
    int Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
};

QString FontToString(const TFontText &font, bool withColor);
// Sets the font from such a text. Never fails: the reading stops silently at
// the first error, the values read so far stay set.
void StringToFont(const QString &text, TFontText &font, bool withColor);

// The identifier of a colour ("clRed") or "$" and eight upper-case hex digits.
QString ColorToString(TColor color);
// An identifier (any case) or a number ("$0000FF", "255"); false when neither.
bool StringToColor(const QString &text, TColor *color);
// The colour on screen: system colours from the palette.
QColor ToQColor(TColor color);
