/*
 * Turns a QTextDocument into RTF in two passes over its blocks and fragments. TRtfWriter first
 * gathers each distinct font family and text colour into tables. It then writes the header with
 * those tables, and each block as a paragraph whose runs point at table entries by index. The
 * tables must be complete before the body is written, because every \f and \cf number is a
 * position in them.
 */
#include "gui/URtfWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

// Gives the format's first family, or the document's default family when there is none or it is
// empty. Collecting the table and indexing it use this same rule, so every run finds its entry.
QString FamilyOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() || families.first().isEmpty() ? doc.defaultFont().family() : families.first();
}

double PointSizeOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    const double size = doc.defaultFont().pointSizeF();
    // pointSizeF gives -1 for a font sized in pixels, which falls back to 12 points.
    return size > 0 ? size : 12.0;
}

QColor ColorOf(const QTextCharFormat &f)
{
    // An invalid colour means no \cf is written, so the run keeps the reader's default colour.
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return {};
    return f.foreground().color();
}

void AppendEscaped(QByteArray &out, const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2028 || u == '\n') {
            out += "\\line ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u < 0x20) {
            // Other control characters are dropped.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
}

class TRtfWriter {
public:
    explicit TRtfWriter(const QTextDocument &doc) : Doc(doc) {}

    QByteArray Run()
    {
        CollectTables();
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < Fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            AppendEscaped(out, QString(Fonts[i]).remove(';')); // ";" ends a font table entry
            out += ";}";
        }
        // Colour entry 0 is the empty one before the first ';', so the colours found start at
        // index 1.
        out += "}\n{\\colortbl;";
        for (const QColor &c : Colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
                + QByteArray::number(c.blue()) + ';';
        out += "}\n";
        for (QTextBlock block = Doc.begin(); block.isValid(); block = block.next()) {
            // \par separates paragraphs, so none follows the last block.
            if (block != Doc.begin())
                out += "\\par\n";
            Block(out, block);
        }
        out += "}\n";
        return out;
    }

private:
    const QTextDocument &Doc;
    QStringList Fonts;
    QList<QColor> Colors;

    void CollectTables()
    {
        for (QTextBlock block = Doc.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (const QString family = FamilyOf(f, Doc); !Fonts.contains(family))
                    Fonts.append(family);
                if (const QColor c = ColorOf(f); c.isValid() && !Colors.contains(c))
                    Colors.append(c);
            }
        // An empty document has no fragments, and this entry keeps \deff0 pointing at a real font.
        if (Fonts.isEmpty())
            Fonts.append(Doc.defaultFont().family());
    }

    void Block(QByteArray &out, const QTextBlock &block)
    {
        // Centre wins over justify, and right is written only when it is not absolute. Every other
        // alignment becomes \ql.
        const Qt::Alignment a = block.blockFormat().alignment();
        out += "\\pard";
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else if ((a & Qt::AlignRight) && !(a & Qt::AlignAbsolute))
            out += "\\qr";
        else
            out += "\\ql";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            CharFormat(out, f);
            if (f.isImageFormat()) {
                // Adjacent image characters with the same format share one fragment, so each
                // character writes its own picture.
                for (int i = 0; i < fragment.length(); ++i)
                    Picture(out, f.toImageFormat());
            } else {
                AppendEscaped(out, fragment.text());
            }
        }
    }

    void CharFormat(QByteArray &out, const QTextCharFormat &f)
    {
        // \plain clears the previous run's attributes first. \fs is in half points, so 10.5 points
        // gives 21, bounded to 2..3276.
        out += "\\plain\\f" + QByteArray::number(Fonts.indexOf(FamilyOf(f, Doc))) + "\\fs"
            + QByteArray::number(qBound(2, qRound(PointSizeOf(f, Doc) * 2), 3276));
        if (f.fontWeight() >= QFont::DemiBold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (const QColor c = ColorOf(f); c.isValid())
            out += "\\cf" + QByteArray::number(Colors.indexOf(c) + 1);
        out += ' ';
    }

    QImage ImageOf(const QTextImageFormat &f) const
    {
        const QVariant v = Doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
        if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        if (v.typeId() == QMetaType::QPixmap)
            return v.value<QPixmap>().toImage();
        if (v.typeId() == QMetaType::QByteArray)
            return QImage::fromData(v.toByteArray());
        return {};
    }

    void Picture(QByteArray &out, const QTextImageFormat &f)
    {
        const QImage image = ImageOf(f);
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        // The goal size in twips is 15 per unit of the shown size, taken from the format or else
        // from the image's pixels: a width of 100 gives \picwgoal1500.
        const double w = f.width() > 0 ? f.width() : image.width();
        const double h = f.height() > 0 ? f.height() : image.height();
        out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
            + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(qRound(w * 15)) + "\\pichgoal"
            + QByteArray::number(qRound(h * 15)) + '\n';
        const QByteArray hex = png.toHex();
        // The hex is split into lines of 128 digits, 64 bytes each.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += hex.mid(i, 128) + '\n';
        out += '}';
    }
};

} // namespace

QByteArray WriteRtf(const QTextDocument &doc)
{
    return TRtfWriter(doc).Run();
}
