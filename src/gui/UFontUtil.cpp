/*
 * Converts fonts and colours to and from the settings' text form. Colours go through a table of
 * identifiers and otherwise a number; FontToString writes a font line that StringToFont reads back
 * field by field with the same separators. The local helpers parse integers, split at commas and
 * strip the quotes or brackets around a field, and ToQColor takes system colours from the
 * application palette.
 */
#include "gui/UFontUtil.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <array>

namespace {

struct TColorIdent {
    TColor value;
    const char *name;
};

// Sets the top byte to 0xFF, so these values fall in the system-colour range that ToQColor reads
// from the palette.
constexpr TColor sys(int index)
{
    return TColor(0xFF000000u | unsigned(index));
}

// Lookups scan from the start and stop at the first match: by value in ColorToString, and by name
// in any case in StringToColor.
const std::array<TColorIdent, 52> kColors{{
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {sys(10), "clActiveBorder"},
    {sys(2), "clActiveCaption"},
    {sys(12), "clAppWorkSpace"},
    {sys(1), "clBackground"},
    {sys(15), "clBtnFace"},
    {sys(20), "clBtnHighlight"},
    {sys(16), "clBtnShadow"},
    {sys(18), "clBtnText"},
    {sys(9), "clCaptionText"},
    {0x20000000, "clDefault"},
    {sys(27), "clGradientActiveCaption"},
    {sys(28), "clGradientInactiveCaption"},
    {sys(17), "clGrayText"},
    {sys(13), "clHighlight"},
    {sys(14), "clHighlightText"},
    {sys(26), "clHotLight"},
    {sys(11), "clInactiveBorder"},
    {sys(3), "clInactiveCaption"},
    {sys(19), "clInactiveCaptionText"},
    {sys(24), "clInfoBk"},
    {sys(23), "clInfoText"},
    {sys(4), "clMenu"},
    {sys(30), "clMenuBar"},
    {sys(29), "clMenuHighlight"},
    {sys(7), "clMenuText"},
    {0x1FFFFFFF, "clNone"},
    {sys(0), "clScrollBar"},
    {sys(21), "cl3DDkShadow"},
    {sys(22), "cl3DLight"},
    {sys(5), "clWindow"},
    {sys(6), "clWindowFrame"},
    {sys(8), "clWindowText"},
}};

const char *const kStyles[] = {"Bold", "Italic", "Underline", "Strikeout"};

// Integer text as the VCL reads it: decimal or "$"/"0x" hexadecimal, with a
// sign; leading blanks allowed, nothing after the number.
bool toInt(const QString &text, qint64 *value)
{
    QString s = text;
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    // Rejects an empty number, inner blanks and a second sign, so "--5" and "$-1" fail while "
    // -$FF" gives -255.
    if (s.isEmpty() || s.contains(QLatin1Char(' ')) || s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+')))
        return false;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok, base);
    // Values above 0xFFFFFFFF fail, so a full 32-bit pattern such as $FF000008 passes and is left
    // for the caller to narrow.
    if (!ok || v > 0xFFFFFFFFLL)
        return false;
    *value = negative ? -v : v;
    return true;
}

bool toInt32(const QString &text, int *value)
{
    qint64 v = 0;
    if (!toInt(text, &v) || v > INT_MAX || v < INT_MIN)
        return false;
    *value = int(v);
    return true;
}

// The text before the next comma (the comma and it removed from rest); false
// when there is no comma.
bool takeUpToComma(QString &rest, QString *part)
{
    const int comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    *part = rest.left(comma);
    rest.remove(0, comma + 1);
    return true;
}

// Characters from (1-based) `from` up to `beforeEnd` characters before the
// end; empty when there are none.
QString inner(const QString &part, int from, int beforeEnd)
{
    // For the part ' "Tahoma"' with from 3 and beforeEnd 1, the leading blank and quote and the
    // closing quote are cut, leaving Tahoma.
    return part.mid(from - 1, qMax(0, int(part.size()) - (from - 1) - beforeEnd));
}

void setSize(QFont &font, int size)
{
    // Positive sizes are points, negative ones pixels, and zero leaves the font's size as it was.
    if (size > 0)
        font.setPointSize(size);
    else if (size < 0)
        font.setPixelSize(-size);
}

int pointSize(const QFont &font)
{
    // QFont reports -1 as the point size of a pixel-sized font, which sends such a font to the
    // pixel branch.
    if (font.pointSize() > 0)
        return font.pointSize();
    return -font.pixelSize(); // a pixel size is written negative, as the VCL does with heights
}

} // namespace

QString ColorToString(TColor color)
{
    for (const TColorIdent &c : kColors)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    // Unnamed colours are written as their unsigned bit pattern, e.g. 0x00123456 as "$00123456",
    // and a system value outside the table keeps its FF top byte.
    return QStringLiteral("$") + QString::number(quint32(color), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

bool StringToColor(const QString &text, TColor *color)
{
    for (const TColorIdent &c : kColors)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            *color = c.value;
            return true;
        }
    qint64 v = 0;
    // toInt already caps values at 0xFFFFFFFF, and negatives below INT_MIN fail here. What remains
    // is stored by bit pattern, so "$FF000008" reads back as clWindowText.
    if (!toInt(text, &v) || v < INT_MIN)
        return false;
    *color = TColor(quint32(v));
    return true;
}

QColor ToQColor(TColor color)
{
    // Any value whose top byte is 0xFF is a system colour; its low byte picks a palette role, and
    // unlisted indexes fall back to WindowText.
    if ((quint32(color) & 0xFF000000u) == 0xFF000000u) {
        const QPalette pal = QApplication::palette();
        switch (color & 0xFF) {
        case 5: return pal.color(QPalette::Base);
        case 8:
        case 7:
        case 18: return pal.color(QPalette::Text);
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);
        case 16: return pal.color(QPalette::Mid);
        case 17: return pal.color(QPalette::PlaceholderText);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        default: return pal.color(QPalette::WindowText);
        }
    }
    if (color == 0x1FFFFFFF || color == 0x20000000)
        return QColor();
    // The low byte is red and the third byte blue, so 0x0000FF becomes QColor(255, 0, 0).
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString FontToString(const TFontText &font, bool withColor)
{
    const QFont &f = font.Font;
    const bool set[] = {f.bold(), f.italic(), f.underline(), f.strikeOut()};
    QString styles;
    for (int i = 0; i < 4; ++i)
        if (set[i])
            styles += QLatin1Char('|') + QLatin1String(kStyles[i]);
    // Drops the '|' before the first style; with no styles the string stays empty and the field
    // reads [].
    styles.remove(0, 1);
    QString text =
        QStringLiteral("%1, \"%2\", %3, [%4]").arg(font.Charset).arg(f.family()).arg(pointSize(f)).arg(styles);
    if (withColor)
        text += QStringLiteral(", [%1]").arg(ColorToString(font.Color));
    return text;
}

void StringToFont(const QString &text, TFontText &font, bool withColor)
{
    QString rest = text, part;
    int number = 0;
    // Each field must be read before the next, and any failure returns at once with earlier fields
    // kept. A bad size, for example, leaves the charset and family changed but the styles
    // untouched.
    if (!takeUpToComma(rest, &part) || !toInt32(part, &number))
        return;
    font.Charset = number;
    if (!takeUpToComma(rest, &part))
        return;
    font.Font.setFamily(inner(part, 3, 1));
    if (!takeUpToComma(rest, &part) || !toInt32(part.mid(1), &number))
        return;
    setSize(font.Font, number);
    QString styles;
    // With colour a fourth comma is required: in '..., [Bold], [clRed]' the styles are the fourth
    // field and [clRed] the rest. Without colour the whole rest holds the styles.
    if (takeUpToComma(rest, &part)) {
        styles = inner(part, 3, 1);
    } else if (!withColor) {
        styles = inner(rest, 3, 1); // written without colour: the styles are the rest
    } else {
        return;
    }
    if (withColor) {
        TColor color;
        if (!StringToColor(inner(rest, 3, 1), &color))
            return;
        font.Color = color;
    }
    // The leading '|' lets the first style pass the same '|Name' test as the others.
    const QString bar = QLatin1Char('|') + styles;
    font.Font.setBold(bar.contains(QLatin1String("|Bold")));
    font.Font.setItalic(bar.contains(QLatin1String("|Italic")));
    font.Font.setUnderline(bar.contains(QLatin1String("|Underline")));
    font.Font.setStrikeOut(bar.contains(QLatin1String("|Strikeout")));
}
