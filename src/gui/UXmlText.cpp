/*
 * Converts between values as pugixml holds them (escaped, as in the source) and the plain text the
 * editor shows, and prints node trees back to bytes. ReadHeld resolves predefined entities and
 * character references and normalizes line ends. ToHeld escapes in the other direction and keeps
 * references to entity names found by SettleHeldValues, which walks a tree once and also records
 * attributes quoted with apostrophes. PrintCompact writes a subtree as it stands, and
 * PrintIndented puts the children of elements without text on indented lines. Both walk with loops
 * over child, sibling and parent links, and both take blanks from the layout.
 */
#include "gui/UXmlText.h"

#include <QRegularExpression>

#include <cstring>

namespace {

// Long enough for every character reference and predefined entity.
constexpr qsizetype MaxReference = 12;
// An entity name longer than this is not looked for.
constexpr qsizetype MaxEntityName = 256;

bool IsXmlChar(char32_t c)
{
    // These are the XML 1.0 Char ranges, so a reference to a surrogate, to U+FFFE or U+FFFF, or to
    // most control characters is not decoded.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a predefined entity or character reference stands for
// (name is what lies between '&' and ';'); 0 for anything else.
char32_t Referenced(QStringView name)
{
    if (name == u"lt")
        return '<';
    if (name == u"gt")
        return '>';
    if (name == u"amp")
        return '&';
    if (name == u"quot")
        return '"';
    if (name == u"apos")
        return '\'';
    // "#x" alone leaves its digits empty, so toUInt fails and 0 comes back.
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const QStringView digits = name.mid(hex ? 2 : 1);
    // Only ASCII decimal or hex digits pass this check, so digits from other scripts, which
    // isDigit accepts, are refused. An uppercase "#X" also has no digits that pass.
    for (const QChar d : digits)
        if (!(d.isDigit() || (hex && QStringLiteral("abcdefABCDEF").contains(d))) || d.unicode() > 0x7F)
            return 0;
    bool ok = false;
    const uint c = digits.toUInt(&ok, hex ? 16 : 10);
    // "#x41" gives 'A'. "#0", "#xD800" and values too large for uint give 0, and the caller keeps
    // the text as typed.
    return ok && IsXmlChar(c) ? char32_t(c) : 0;
}

// The ';' closing a reference that starts at from ('&'), looked for no
// further than limit characters: a value with many a bare '&' is read in one pass.
qsizetype ReferenceEnd(const QString &s, qsizetype from, qsizetype limit)
{
    // At most limit + 1 characters after '&' are checked, so with limit 12, "&#x10FFFF;" is found
    // but a ';' twenty characters later is not.
    const qsizetype end = qMin(s.size(), from + limit + 2);
    for (qsizetype k = from + 1; k < end; ++k)
        if (s[k] == ';')
            return k;
    return -1;
}

// Settle is also called on the top node directly, because a pugixml traverse calls for_each only
// for descendants.
struct TSettler : pugi::xml_tree_walker {
    TXmlEntityNames *Names;
    TXmlQuotes *Singles;
    TSettler(TXmlEntityNames *names, TXmlQuotes *singles) : Names(names), Singles(singles) {}
    bool for_each(pugi::xml_node &n) override
    {
        Settle(n);
        return true;
    }
    void Settle(pugi::xml_node n)
    {
        if (n.type() == pugi::node_doctype) {
            // The captured name cannot begin with '%', so a parameter entity declaration, with its
            // '%' written apart, records nothing.
            static const QRegularExpression entity(QStringLiteral("<!ENTITY\\s+([^\\s%][^\\s]*)\\s"));
            for (const QRegularExpressionMatch &m : entity.globalMatch(QString::fromUtf8(n.value())))
                Names->insert(m.captured(1).toUtf8());
        } else if (n.type() == pugi::node_pcdata) {
            Referenced(n.value());
        }
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            // A value just parsed lies in the parsed text, right after its
            // opening quote (values are read as they stand, not unescaped).
            if (a.value()[-1] == '\'')
                Singles->insert(a.internal_object());
            Referenced(a.value());
        }
    }
    void Referenced(const char *held)
    {
        for (const char *p = std::strchr(held, '&'); p; p = std::strchr(p + 1, '&')) {
            const char *end = p + 1;
            // A name ends at ';'. It is abandoned at another '&', a '<', any byte up to a space,
            // or after MaxEntityName bytes, so in "a & b;" the space stops the name and nothing is
            // recorded.
            while (*end && *end != ';' && *end != '&' && *end != '<' && uchar(*end) > ' ' && end - p <= MaxEntityName)
                ++end;
            if (*end != ';' || end == p + 1 || p[1] == '#')
                continue;
            const QByteArray name(p + 1, end - p - 1);
            if (name != "lt" && name != "gt" && name != "amp" && name != "quot" && name != "apos")
                Names->insert(name);
        }
    }
};

void Indent(QByteArray &out, int depth)
{
    out.append(qsizetype(depth) * 2, ' ');
}

bool HoldsText(pugi::xml_node n)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            return true;
    return false;
}

// An element whose children go on lines of their own.
bool Opens(pugi::xml_node n)
{
    // An element with text or CDATA among its children goes on one line, since line breaks added
    // between its children would change its text.
    return n.type() == pugi::node_element && n.first_child() && !HoldsText(n);
}

bool IsBlank(const char *s)
{
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

void Attributes(QByteArray &out, pugi::xml_node n, const TXmlLayout &layout)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char *value = a.value();
        // Apostrophes are used only when the value has none. Otherwise double quotes are used, and
        // any '"' in the value becomes &quot;.
        const bool single = layout.Singles.contains(a.internal_object()) && !std::strchr(value, '\'');
        const TXmlAttributeLayout *read = layout.Attribute(a);
        out += read ? read->Lead : QByteArrayLiteral(" ");
        out += a.name();
        out += read ? read->Equals : QByteArrayLiteral("=");
        out += single ? '\'' : '"';
        if (!single && std::strchr(value, '"'))
            out += QByteArray(value).replace("\"", "&quot;");
        else
            out += value;
        out += single ? '\'' : '"';
    }
}

// The blanks between a PI's name (or "<!DOCTYPE") and its value.
QByteArray Gap(pugi::xml_node n, const TXmlTagLayout *tag)
{
    // A gap read from the source is kept when it is non-empty or the value is empty. If a PI read
    // as "<?pi?>" gets the value x, its empty gap gives way to one space: "<?pi x?>".
    if (tag && tag->GapRead && (!tag->Gap.isEmpty() || !*n.value()))
        return tag->Gap;
    return *n.value() ? QByteArrayLiteral(" ") : QByteArray();
}

void StartTag(QByteArray &out, pugi::xml_node n, const TXmlLayout &layout)
{
    const TXmlTagLayout *tag = layout.Tag(n);
    out += '<';
    out += n.name();
    Attributes(out, n, layout);
    if (tag)
        out += tag->Tail;
    // Children and the end tag are left to the caller. A childless element is written as a start
    // and end pair if it was read that way, and self-closed otherwise.
    if (n.first_child()) {
        out += '>';
    } else if (tag && tag->EndTag) {
        out += "></";
        out += n.name();
        out += tag->EndTail;
        out += '>';
    } else {
        out += "/>";
    }
}

// A node's start: all of it for anything but an element with children.
void Open(QByteArray &out, pugi::xml_node n, const TXmlLayout &layout)
{
    switch (n.type()) {
    case pugi::node_element: StartTag(out, n, layout); break;
    case pugi::node_pcdata: out += n.value(); break;
    case pugi::node_cdata:
        out += "<![CDATA[";
        // A "]]>" inside the value would end the section early, so it is split over two sections:
        // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
        out += QByteArray(n.value()).replace("]]>", "]]]]><![CDATA[>");
        out += "]]>";
        break;
    case pugi::node_comment:
        out += "<!--";
        out += n.value();
        out += "-->";
        break;
    case pugi::node_pi:
        out += "<?";
        out += n.name();
        out += Gap(n, layout.Tag(n));
        out += n.value();
        out += "?>";
        break;
    case pugi::node_declaration:
        out += "<?";
        out += n.name();
        Attributes(out, n, layout);
        if (const TXmlTagLayout *tag = layout.Tag(n))
            out += tag->Tail;
        out += "?>";
        break;
    case pugi::node_doctype:
        out += "<!DOCTYPE";
        out += Gap(n, layout.Tag(n));
        out += n.value();
        out += '>';
        break;
    default: break;
    }
}

void Close(QByteArray &out, pugi::xml_node n, const TXmlLayout &layout)
{
    out += "</";
    out += n.name();
    if (const TXmlTagLayout *tag = layout.Tag(n))
        out += tag->EndTail;
    out += '>';
}

// A node on a line of its own, its content as it stands.
void Line(QByteArray &out, pugi::xml_node n, int depth, const TXmlLayout &layout)
{
    Indent(out, depth);
    const QByteArray line = PrintCompact(n, layout);
    out += line;
    // An empty element on its own line ends in " />", unless it was read with blanks there.
    if (line.endsWith("/>") && n.type() == pugi::node_element && !std::strchr(" \t\r\n", line.at(line.size() - 3)))
        out.insert(out.size() - 2, ' ');
    out += "\r\n";
}

} // namespace

QString ReadHeld(const char *held, TXmlValueKind kind)
{
    const QString s = QString::fromUtf8(held);
    // Text with nothing to resolve or normalize is returned as decoded. Newlines and tabs count
    // only in attributes, where they turn into spaces.
    if (!s.contains('&') && !s.contains('\r') && (kind == TXmlValueKind::Text || !s.contains('\n'))
        && (kind == TXmlValueKind::Text || !s.contains('\t')))
        return s;
    const bool attribute = kind == TXmlValueKind::Attribute;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A CR LF pair or a lone CR becomes one LF in text and one space in an attribute, the same
        // as an XML reader's line-end and attribute normalization.
        if (c == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out += attribute ? ' ' : '\n';
        } else if (attribute && (c == '\n' || c == '\t')) {
            out += ' ';
        } else if (c == '&') {
            const qsizetype semi = ReferenceEnd(s, i, MaxReference);
            // An unknown name, a declared entity or a bare '&' is shown as it stands, '&'
            // included.
            const char32_t r =
                semi > i + 1 && semi - i <= MaxReference ? Referenced(QStringView(s).mid(i + 1, semi - i - 1)) : 0;
            if (r) {
                out += QString::fromUcs4(&r, 1);
                i = semi;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray ToHeld(const QString &text, TXmlValueKind kind, const TXmlEntityNames &entities)
{
    const bool attribute = kind == TXmlValueKind::Attribute;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': {
            // A '&' that starts a reference to a name in entities stays a reference, and every
            // other '&' becomes &amp;. With entities {copy}, "&copy; & x" becomes "&copy; &amp;
            // x".
            const qsizetype semi = entities.isEmpty() ? -1 : ReferenceEnd(text, i, MaxEntityName);
            if (semi > i + 1 && semi - i <= MaxEntityName + 1
                && entities.contains(text.mid(i + 1, semi - i - 1).toUtf8())) {
                out += QStringView(text).mid(i, semi - i + 1);
                i = semi;
            } else {
                out += QStringLiteral("&amp;");
            }
            break;
        }
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        // A raw CR would be turned into a LF by the reader's line-end normalization, so it is
        // written as a reference.
        case '\r': out += QStringLiteral("&#13;"); break;
        case '"': out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
        // A reader turns raw newlines and tabs in attributes into spaces, so there they are
        // written as references. In text they stay raw.
        case '\n': out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
        case '\t': out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
        default: out += c;
        }
    }
    return out.toUtf8();
}

QString WithLfLineEnds(QString text)
{
    // CR LF pairs are replaced before lone CRs, so each pair becomes one LF and not two.
    if (text.contains('\r'))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    return text;
}

void SettleHeldValues(pugi::xml_node top, TXmlEntityNames *names, TXmlQuotes *singles)
{
    TSettler settler(names, singles);
    settler.Settle(top);
    top.traverse(settler);
}

QByteArray PrintCompact(pugi::xml_node top, const TXmlLayout &layout, pugi::xml_node skip)
{
    QByteArray out;
    // A loop, not recursion: the value decides how deep it nests.
    pugi::xml_node n = top.type() == pugi::node_document ? top.first_child() : top;
    const pugi::xml_node end = top.type() == pugi::node_document ? top : top.parent();
    while (n) {
        // The skip node and its subtree are left out, but the walk goes on to the skip node's
        // siblings. If skip is top itself, the result is empty.
        if (n != skip) {
            Open(out, n, layout);
            if (n.type() == pugi::node_element && n.first_child()) {
                n = n.first_child();
                continue;
            }
        }
        for (;;) {
            if (n == top)
                return out;
            if (n.next_sibling()) {
                n = n.next_sibling();
                break;
            }
            n = n.parent();
            if (n == end)
                return out;
            // Each climb out of an element writes its end tag, so end tags come innermost first.
            Close(out, n, layout);
        }
    }
    return out;
}

QByteArray PrintIndented(pugi::xml_node top, const TXmlLayout &layout)
{
    QByteArray out;
    const bool document = top.type() == pugi::node_document;
    pugi::xml_node n = document ? top.first_child() : top;
    int depth = 0;
    // The start tag always ends in ">" because only elements that pass Opens, which all have
    // children, reach it here.
    const auto tag = [&](pugi::xml_node e, bool start) {
        Indent(out, depth);
        if (start) {
            out += '<';
            out += e.name();
            Attributes(out, e, layout);
            if (const TXmlTagLayout *read = layout.Tag(e))
                out += read->Tail;
            out += ">\r\n";
        } else {
            Close(out, e, layout);
            out += "\r\n";
        }
    };
    while (n) {
        // An element whose children are all markup opens on its own line, and its children go one
        // level deeper.
        if (Opens(n)) {
            tag(n, true);
            n = n.first_child();
            ++depth;
            continue;
        }
        // Blanks around the root are the lines themselves here.
        if (!(document && n.parent() == top && n.type() == pugi::node_pcdata && IsBlank(n.value())))
            Line(out, n, depth, layout);
        for (;;) {
            if (n == top)
                return out;
            if (n.next_sibling()) {
                n = n.next_sibling();
                break;
            }
            n = n.parent();
            --depth;
            // A document ends here without a tag. An element top gets its end tag from tag, and
            // the next pass returns at n == top.
            if (n == top && document)
                return out;
            tag(n, false);
        }
    }
    return out;
}
