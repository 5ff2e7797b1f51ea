/*
 * Holds an XML document parsed by pugixml and reads and changes its nodes as Qt strings. Load
 * keeps comments, processing instructions, the declaration and the doctype, and remembers the
 * detected encoding and whether a byte order mark was present. Save serialises the tree as UTF-8
 * and re-encodes it as UTF-16, UTF-32 or Latin-1 when that was detected. The Output setting
 * chooses indented or raw text for both Save and NodeText. The free functions classify a node and
 * get or set its name and value.
 */
#include "platform/gui/UXmlDocument.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

struct TByteWriter : pugi::xml_writer {
    QByteArray Out;
    void write(const void *data, size_t size) override { Out.append(static_cast<const char *>(data), qsizetype(size)); }
};

constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration
    | pugi::parse_doctype;

bool IsText(pugi::xml_node n) { return n.type() == pugi::node_pcdata; }

} // namespace

bool TXmlDocument::Load(const QByteArray &bytes, QString *error)
{
    Clear();
    if (bytes.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("The value is empty.");
        return false;
    }
    const pugi::xml_parse_result r = Doc.load_buffer(bytes.constData(), size_t(bytes.size()), ParseFlags);
    // A parse that succeeded but found no root element also fails, with its own message. Otherwise
    // the message is pugixml's description and the byte offset. Either way the document is emptied
    // again.
    if (!r || !Doc.document_element()) {
        if (error)
            *error = r ? QStringLiteral("The value has no root element.")
                       : QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(r.description())).arg(r.offset);
        Clear();
        return false;
    }
    Encoding = r.encoding;
    // Checks the UTF-8, UTF-16 little-endian and UTF-16 big-endian byte order marks.
    Bom = bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    return true;
}

void TXmlDocument::Clear()
{
    Doc.reset();
    Encoding = pugi::encoding_utf8;
    Bom = false;
}

QByteArray TXmlDocument::Save() const
{
    // The BOM is written only if the loaded bytes had one.
    const QByteArray utf8 = NodeText(Doc);
    // The document goes back in the encoding it came in, with its BOM:
    // without one a UTF-16 document could not be told apart any more.
    const QStringConverter::Flags flags = Bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    const auto encode = [&](QStringConverter::Encoding e) { return QByteArray(QStringEncoder(e, flags)(QString::fromUtf8(utf8))); };
    switch (Encoding) {
    case pugi::encoding_utf16_le: return encode(QStringConverter::Utf16LE);
    case pugi::encoding_utf16_be: return encode(QStringConverter::Utf16BE);
    case pugi::encoding_utf32_le: return encode(QStringConverter::Utf32LE);
    case pugi::encoding_utf32_be: return encode(QStringConverter::Utf32BE);
    // Latin-1 output gets no BOM. Characters above 0xFF cannot be stored, which LosesCharacters
    // reports beforehand.
    case pugi::encoding_latin1: return QString::fromUtf8(utf8).toLatin1();
    default: return Bom ? "\xef\xbb\xbf" + utf8 : utf8;
    }
}

bool TXmlDocument::LosesCharacters() const
{
    // Every other encoding is written as Unicode, so only Latin-1 can drop a character.
    if (Encoding != pugi::encoding_latin1)
        return false;
    const QString text = QString::fromUtf8(NodeText(Doc));
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
}

QByteArray TXmlDocument::NodeText(pugi::xml_node node) const
{
    TByteWriter w;
    const bool readable = Output == TXmlOutput::Readable;
    // format_no_declaration stops pugixml adding a declaration of its own. A parsed declaration is
    // a node of the tree and is still printed.
    const unsigned flags = pugi::format_no_declaration | (readable ? pugi::format_indent : pugi::format_raw);
    node.print(w, "  ", flags, pugi::encoding_utf8);
    if (readable) // XML readers turn CR LF back into LF, so text content keeps its meaning
        w.Out.replace("\n", "\r\n");
    return w.Out;
}

TXmlNodeKind KindOf(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element: return TXmlNodeKind::Element;
    case pugi::node_comment: return TXmlNodeKind::Comment;
    case pugi::node_cdata: return TXmlNodeKind::CData;
    case pugi::node_declaration: return TXmlNodeKind::Declaration;
    case pugi::node_doctype: return TXmlNodeKind::DocType;
    case pugi::node_pcdata: return TXmlNodeKind::CharData;
    case pugi::node_pi:
        return std::strcmp(node.name(), "xml-stylesheet") == 0 ? TXmlNodeKind::Stylesheet
                                                                : TXmlNodeKind::ProcessingInstruction;
    default: return TXmlNodeKind::Unknown;
    }
}

QString NameOf(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_comment: return QStringLiteral("comment");
    case pugi::node_cdata: return QStringLiteral("cdata");
    case pugi::node_pcdata: return QStringLiteral("text");
    case pugi::node_doctype: return QStringLiteral("DOCTYPE");
    default: return FromUtf8(node.name());
    }
}

QString ValueOf(pugi::xml_node node)
{
    // The value is the concatenation of the direct text children only. For example,
    // <a>x<b>y</b>z</a> gives "xz".
    if (node.type() == pugi::node_element) {
        QString text;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
            if (IsText(c))
                text += FromUtf8(c.value());
        return text;
    }
    if (node.type() == pugi::node_declaration) {
        QStringList parts;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            parts << FromUtf8(a.name()) + QStringLiteral("=\"") + FromUtf8(a.value()) + '"';
        return parts.join(' ');
    }
    return FromUtf8(node.value());
}

bool SetName(pugi::xml_node node, const QString &name)
{
    // Only elements and processing instructions can be renamed, and a blank name is refused.
    if (node.type() != pugi::node_element && node.type() != pugi::node_pi)
        return false;
    if (name.trimmed().isEmpty())
        return false;
    return node.set_name(Utf8(name).constData());
}

bool SetValue(pugi::xml_node node, const QString &value)
{
    if (node.type() == pugi::node_element) {
        pugi::xml_node text;
        // Keeps the first direct text child and removes every later one, so the element is left
        // with at most one. The next sibling is read before c may be removed.
        for (pugi::xml_node c = node.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (IsText(c)) {
                if (text)
                    node.remove_child(c);
                else
                    text = c;
            }
            c = next;
        }
        // An empty value removes the text rather than leaving an empty text node.
        if (value.isEmpty()) {
            if (text)
                node.remove_child(text);
            return true;
        }
        if (!text)
            text = node.prepend_child(pugi::node_pcdata);
        return text.set_value(Utf8(value).constData());
    }
    // The document, a declaration and a null node take no value here.
    if (node.type() == pugi::node_document || node.type() == pugi::node_declaration || node.type() == pugi::node_null)
        return false;
    return node.set_value(Utf8(value).constData());
}

bool IsSingleElement(pugi::xml_node node)
{
    if (!node)
        return true;
    // True only for an element without attributes whose children are all text. For example,
    // <a>x</a> and <a/> qualify, but <a id="1"/> and <a><b/></a> do not.
    if (node.type() != pugi::node_element || node.first_attribute())
        return false;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (!IsText(c))
            return false;
    return true;
}
