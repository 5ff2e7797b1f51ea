/*
 * Turns each row of a fixed table into a regular expression by splicing named blocks into its
 * shape, then matches a normalised text against those expressions in table order and answers the
 * mask of the first that matches. FillFormats keeps three lists in step, so index i of the
 * regexes, the masks and the "pattern=mask" lines names the same row, and Detect relies on that to
 * turn a matching regex into its mask. Normalize is static and is also used by the parser, so a
 * text is read in the same trimmed, upper-cased, unquoted form in both places.
 */
#include "lob/UDateFormatDetector.h"

#include <QHash>

namespace {

// Named building blocks of the patterns; see DatePatternRows().
const QHash<QString, QString> &Blocks()
{
    // Built once, on the first call, and shared. Each parenthesised block is exactly one capture
    // group with no group nested in another, which the parser relies on to pair the n-th
    // parenthesised text with capture n. WS, DY and DOT capture nothing, and TZ holds two bare
    // groups whose texts equal those of H and MI.
    static const QHash<QString, QString> blocks = {
        {QStringLiteral("Y4"), QStringLiteral(R"((\d{4}))")},
        {QStringLiteral("Y2"), QStringLiteral(R"((\d{2}))")},
        {QStringLiteral("M"), QStringLiteral(R"((1[0-2]|0?[0-9]))")},
        {QStringLiteral("M2"), QStringLiteral(R"((1[0-2]|0[0-9]))")},
        {QStringLiteral("MW"), QStringLiteral(R"(([^\d\s\-\\]*))")},
        {QStringLiteral("D"), QStringLiteral(R"(([1|2][0-9]|3[0-1]|0?[0-9]))")},
        {QStringLiteral("D2"), QStringLiteral(R"(([1|2][0-9]|3[0-1]|0[0-9]))")},
        {QStringLiteral("H"), QStringLiteral(R"((2[0-4]|1[0-9]|0?[0-9]))")},
        {QStringLiteral("MI"), QStringLiteral(R"(([0-5]?[0-9]))")},
        {QStringLiteral("S"), QStringLiteral(R"((0?[0-9]|[1-5][0-9]))")},
        {QStringLiteral("F1"), QStringLiteral(R"((\d))")},
        {QStringLiteral("F2"), QStringLiteral(R"((\d{2}))")},
        {QStringLiteral("F3"), QStringLiteral(R"((\d{3}))")},
        {QStringLiteral("F6"), QStringLiteral(R"((\d{6}))")},
        {QStringLiteral("F7"), QStringLiteral(R"((\d{7}))")},
        {QStringLiteral("F9"), QStringLiteral(R"((\d{9}))")},
        {QStringLiteral("AP"), QStringLiteral(R"(([^\d\s]*))")},
        {QStringLiteral("TZ"), QStringLiteral(R"([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?)")},
        {QStringLiteral("WS"), QStringLiteral(R"(\s+)")},
        {QStringLiteral("DY"), QStringLiteral(R"(\w{3})")},
        {QStringLiteral("DOT"), QStringLiteral(R"(\.)")},
        {QStringLiteral("N5"), QStringLiteral(R"((\d{1,5}))")},
        {QStringLiteral("FD"), QStringLiteral(R"((\d*))")},
    };
    return blocks;
}

struct Row {
    // Names in braces are replaced by blocks; every other character, such as "T", "Z", "_" or a
    // literal "(GMT)", stays as regex text. Literal letters are upper case because the text is
    // upper-cased before matching.
    const char *shape; // pattern with {BLOCK} names
    // The layout's name: what Detect answers and what the parser looks the pattern up by.
    const char *mask;
};

// The fixed detection order: with equal shapes the earlier row wins.
const Row kRows[] = {
    {"^{D}/{MW}/{Y4}:{H}:{MI}:{S}{WS}{TZ}$", "dd/mon/yyyy:hh24:mi:ss TZR"},
    {"^{MW}{WS}{D}{WS}{Y4}{WS}{H}:{MI}{AP}$", "mon dd yyyy hh:miAM"},
    {"^{M}/{D}/{Y4}$", "mm/dd/yyyy"},
    {"^{Y4}{DOT}{M}{DOT}{D}$", "yyyy.mm.dd"},
    {"^{D}/{M}/{Y4}$", "dd/mm/yyyy"},
    {"^{D}{DOT}{M}{DOT}{Y4}$", "dd.mm.yyyy"},
    {"^{D}-{M}-{Y4}$", "dd-mm-yyyy"},
    {"^{D}{WS}{MW}{WS}{Y4}$", "dd mon yyyy"},
    {"^{MW}{WS}{D},{WS}{Y4}$", "mon dd, yyyy"},
    {"^{H}:{MI}:{S}$", "hh24:mi:ss"},
    {"^{MW}{WS}{D}{WS}{Y4}{WS}{H}:{MI}:{S}:{F3}{AP}$", "mon dd yyyy hh:mi:ss:fffAM"},
    {"^{M}-{D}-{Y4}$", "mm-dd-yyyy"},
    {"^{Y4}/{M}/{D}$", "yyyy/mm/dd"},
    {"^{Y4}{M2}{D2}$", "yyyymmdd"},
    {"^{Y4}{M2}{D2}{H}{MI}{S}$", "yyyymmddhh24miss"},
    {"^{D}{WS}{MW}{WS}{Y4}{WS}{H}:{MI}:{S}:{F3}$", "dd mon yyyy hh24:mi:ss:fff"},
    {"^{H}:{MI}:{S}:{F3}$", "hh24:mi:ss:fff"},
    {"^{H}:{MI}:{S}{WS}{AP}$", "hh24:mi:ss AM"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}$", "yyyy-mm-dd hh24:mi:ss"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}$", "yyyy-mm-dd hh24:mi"},
    {"^{Y4}{M2}{D2}{WS}{H}:{MI}:{S}$", "yyyymmdd hh24:mi:ss"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F1}$", "yyyy-mm-dd hh24:mi:ss.f"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F2}$", "yyyy-mm-dd hh24:mi:ss.ff"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F3}$", "yyyy-mm-dd hh24:mi:ss.fff"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}{DOT}{F3}$", "yyyy-mm-ddThh24:mi:ss.fff"},
    {"^{Y4}.{M}.{D}{WS}{H}:{MI}:{S}{DOT}{F3}$", "yyyy.mm.dd hh24:mi:ss.fff"},
    {"^{Y4}{WS}{M}{WS}{D}{WS}{H}:{MI}:{S}$", "yyyy mm dd hh24:mi:ss"},
    {"^{M}/{D}/{Y2}$", "mm/dd/yy"},
    {"^{Y2}{DOT}{M}{DOT}{D}$", "yy.mm.dd"},
    {"^{D}/{M}/{Y2}$", "dd/mm/yy"},
    {"^{D}{DOT}{M}{DOT}{Y2}$", "dd.mm.yy"},
    {"^{D}-{M}-{Y2}$", "dd-mm-yy"},
    {"^{D}{WS}{MW}{WS}{Y2}$", "dd mon yy"},
    {"^{MW}{WS}{D},{WS}{Y2}$", "mon dd, yy"},
    {"^{M}-{D}-{Y2}$", "mm-dd-yy"},
    {"^{Y2}/{M}/{D}$", "yy/mm/dd"},
    {"^{Y2}{M2}{D2}$", "yymmdd"},
    {"^{Y4}{M2}$", "yyyymm"},
    {"^{Y4}-{M2}$", "yyyy-mm"},
    {"^{M}/{D}/{Y2}{WS}{H}:{MI}:{S}{WS}{AP}$", "mm/dd/yy hh:mi:ss AM"},
    {"^{Y4}-{M}-{D}$", "yyyy-mm-dd"},
    {"^{D}/{M}/{Y4}{WS}{H}:{MI}:{S}$", "dd/mm/yyyy hh24:mi:ss"},
    {"^{M}{DOT}{D}{DOT}{Y4}{WS}{H}{DOT}{MI}{DOT}{S}$", "mm.dd.yyyy hh24.mi.ss"},
    {"^{Y4}/{M}/{D}{WS}{H}:{MI}$", "yyyy/mm/dd hh24:mi"},
    {"^{D}/{M}/{Y4}{WS}{H}:{MI}$", "dd/mm/yyyy hh24:mi"},
    {"^{D}-{MW}-{Y2}$", "dd-mon-yy"},
    {"^{Y4}/{M}/{D}{WS}{AP}{WS}{H}:{MI}:{S}$", "yyyy/mm/dd AM hh:mi:ss"},
    {"^{Y4}-{M}-{D}{WS}{AP}{WS}{H}:{MI}:{S}$", "yyyy-mm-dd AM hh:mi:ss"},
    {"^{Y4}-{M}-{D}-{H}{DOT}{MI}{DOT}{S}{DOT}{F6}$", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F6}$", "yyyy-mm-dd hh24:mi:ss.ffffff"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F7}$", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F9}$", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F7}{WS}{TZ}$", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{DOT}{F6}{TZ}$", "yyyy-mm-dd hh24:mi:ss.ffffffTZR"},
    {"^{DY},{WS}{D}{WS}{MW}{WS}{Y4}$", "dy, dd mon yyyy"},
    {"^{DY},{WS}{D}{WS}{MW}{WS}{Y4}{WS}{H}:{MI}:{S}{WS}{TZ}$", "dy, dd mon yyyy hh24:mi:ss TZR"},
    {"^{DY}{WS}{MW}{WS}{D}{WS}{Y4}{WS}{H}:{MI}:{S}{WS}(GMT){TZ}$", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
    {"^{DY}{WS}{MW}{WS}{D}{WS}{H}:{MI}:{S}{WS}{TZ}{WS}{Y4}$", "dy mon dd hh24:mi:ss TZR yyyy"},
    {"^ISODATE", "ISODate"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{TZ}$", "yyyy-mm-dd hh24:mi:ssTZR"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}Z$", "yyyy-mm-dd hh24:mi:ssZ"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}Z$", "yyyy-mm-ddThh24:mi:ssZ"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}{DOT}{F3}Z$", "yyyy-mm-ddThh24:mi:ss.fffZ"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}{DOT}{F6}Z$", "yyyy-mm-ddThh24:mi:ss.ffffffZ"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}{DOT}{F6}$", "yyyy-mm-ddThh24:mi:ss.ffffff"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}$", "yyyy-mm-ddThh24:mi:ss"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}{TZ}$", "yyyy-mm-ddThh24:mi:ssTZR"},
    {"^{Y4}-{M}-{D}T{H}:{MI}:{S}{DOT}{F3}{TZ}$", "yyyy-mm-ddThh24:mi:ss.fffTZR"},
    {"^{D}{DOT}{M}{DOT}{Y4}{DOT}$", "dd.mm.yyyy."},
    {"^{D}{DOT}{M}{DOT}{Y4}{DOT}{WS}{H}:{MI}:{S}$", "dd.mm.yyyy. hh24:mi:ss"},
    {"^{D}{DOT}{M}{DOT}{Y4}{WS}{H}:{MI}:{S}$", "dd.mm.yyyy hh24:mi:ss"},
    {"^{Y4}/{M}/{D}{WS}{H}:{MI}:{S}$", "yyyy/mm/dd hh24:mi:ss"},
    {"^{M}/{D}/{Y2}{WS}{H}:{MI}:{S}$", "mm/dd/yy hh24:mi:ss"},
    // The mask reads day first but the pattern takes the year first; the
    // pattern decides how the text is read.
    {"^{Y2}-{M}-{D}{WS}{H}:{MI}$", "dd-mm-yy hh24:mi"},
    {"^{M}/{D}/{Y4}{WS}{H}:{MI}:{S}{WS}{AP}$", "mm/dd/yyyy hh:mi:ss AM"},
    {"^{D}/{M}/{Y4}{WS}{H}:{MI}:{S}{WS}{AP}$", "dd/mm/yyyy hh:mi:ss AM"},
    {"^{M}/{D}/{Y2}{WS}{H}:{MI}{WS}{AP}$", "mm/dd/yy hh:mi AM"},
    {"^{D}/{M}/{Y4}{WS}{H}{DOT}{MI}$", "dd/mm/yyyy hh24.mi"},
    {"^{Y4}_{M}_{D}_{H}:{MI}:{S}$", "yyyy_mm_dd_hh24:mi:ss"},
    {"^{Y4}_{M}_{D}{WS}{H}:{MI}:{S}$", "yyyy_mm_dd hh24:mi:ss"},
    {"^{Y4}_{M}_{D}{WS}{H}_{MI}_{S}$", "yyyy_mm_dd hh24_mi_ss"},
    {"^{Y4}:{M}:{D}$", "yyyy:mm:dd"},
    {"^{Y4}:{M}:{D}{WS}{H}:{MI}:{S}$", "yyyy:mm:dd hh24:mi:ss"},
    {"^{Y4}:{M}:{D}{WS}{H}:{MI}:{S}{TZ}$", "yyyy:mm:dd hh24:mi:ssTZR"},
    {"^{Y4}-{M}-{D}{WS}{H}:{MI}:{S}{WS}(UTC)$", "yyyy-mm-dd hh24:mi:ss UTC"},
    {"^0{DOT}{FD}$", "Excel Time"},
    {"^{N5}$", "Excel Date"},
    {"^{N5}{DOT}{FD}$", "Excel DateTime"},
};

// Copies the shape, replacing each {NAME} with the block of that name; a name with no block
// inserts nothing. Example: "^{Y4}-{M2}$" becomes ^(\d{4})-(1[0-2]|0[0-9])$.
QString Expand(const char *shape)
{
    const QString text = QString::fromLatin1(shape);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'{') {
            const qsizetype end = text.indexOf(u'}', i);
            out += Blocks().value(text.mid(i + 1, end - i - 1));
            // Jumps to the closing brace so the loop resumes after the name.
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Removes one pair of enclosing quotes and turns each doubled quote inside into a single one:
// 'IT''S' with quote ' becomes IT'S. A text shorter than two characters, or not both starting and
// ending with the quote, comes back unchanged.
QString Dequote(const QString &text, QChar quote)
{
    if (text.size() < 2 || !text.startsWith(quote) || !text.endsWith(quote))
        return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

}

TDateFormatDetector::TDateFormatDetector()
{
    FillFormats();
}

void TDateFormatDetector::FillFormats()
{
    // Rows are appended in table order, which is the order Detect tries them: "01/02/2014" fits
    // both mm/dd/yyyy and dd/mm/yyyy, and the earlier mm/dd/yyyy row wins.
    for (const Row &row : kRows) {
        const QString pattern = Expand(row.shape);
        const QString mask = QString::fromLatin1(row.mask);
        // No pattern contains "=", so a reader can split these lines at the first "=" to get the
        // pattern back.
        m_formats << pattern + u'=' + mask;
        m_masks << mask;
        m_regexes << QRegularExpression(pattern);
    }
}

QString TDateFormatDetector::Normalize(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every character up to U+0020, space and control characters alike, counts as blank at either
    // end.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    QString out = text.mid(begin, end - begin);
    for (QChar &c : out) {
        // Only a-z are shifted; other letters keep their case.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    // Double quotes are removed before single ones, so '2014' inside double quotes loses both
    // pairs, while single quotes around double ones leave the double quotes in place.
    out = Dequote(out, u'"');
    return Dequote(out, u'\'');
}

QString TDateFormatDetector::Detect(const QString &text) const
{
    const QString subject = Normalize(text);
    // Tries the rows in table order and stops at the first match; a text that fits none, an empty
    // one included, gets CannotDetect. The ISODate row has no end anchor, so any text that begins
    // with ISODATE after normalising is named ISODate.
    for (qsizetype i = 0; i < m_regexes.size(); ++i) {
        if (m_regexes[i].match(subject).hasMatch())
            return m_masks[i];
    }
    return CannotDetect;
}
