/*
 * Loads an XML value into a pugixml document, edits its nodes and writes it back in the encoding
 * it came in. Load guesses the encoding from the first bytes and makes a UTF-8 form where it can.
 * When FindDeepRuns reports runs, Load parses a copy in which each run is a marked processing
 * instruction, and WithHeldSource puts the bytes back when printing. Save prints through NodeText
 * and re-encodes; for a narrow encoding, characters it cannot hold become character references
 * where XML reads them, and are otherwise reported as lost. The free functions read, check and set
 * the names and values of single nodes and attributes.
 */
#include "gui/UXmlDocument.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

bool IsText(pugi::xml_node n)
{
    return n.type() == pugi::node_pcdata;
}

// Calls f(node, depth) for every node below root in document order, depth
// 0 for root's children. A loop, not recursion: depth is the value's choice.
template <class F>
void Walk(pugi::xml_node root, F &&f)
{
    // Goes down to a first child when there is one. Otherwise it climbs parents until one has a
    // next sibling, and reaching root ends the walk, so nothing beside root is visited. Example:
    // root holding a (which holds b) and then c visits a at depth 0, b at 1 and c at 0.
    pugi::xml_node n = root.first_child();
    if (!n)
        return;
    int depth = 0;
    f(n, depth);
    for (;;) {
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
        } else {
            while (!n.next_sibling()) {
                n = n.parent();
                --depth;
                if (n == root)
                    return;
            }
            n = n.next_sibling();
        }
        f(n, depth);
    }
}

bool IsNameStart(char32_t c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
        || (c >= 0x203F && c <= 0x2040);
}

// The first character XML 1.0 cannot hold, or 0 when there is none.
char32_t ForbiddenChar(const QString &text)
{
    // A high surrogate followed by a low one is a valid pair, and both units are skipped. An
    // unpaired surrogate falls outside every allowed range and is returned. NUL is returned as
    // 0xFFFFFFFF because 0 means nothing was found; ForbiddenCharMessage prints that value as
    // U+0000.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        const bool allowed =
            c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed)
            return c ? char32_t(c) : char32_t(0xFFFFFFFF);
    }
    return 0;
}

// A name passes when it holds no forbidden character, its first code point passes IsNameStart and
// every later one passes IsNameChar. toUcs4 turns a surrogate pair into one code point, so a
// character above U+FFFF is judged as a whole.
bool IsXmlName(const QString &name)
{
    if (name.isEmpty() || ForbiddenChar(name))
        return false;
    const QList<uint> chars = name.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i)
        if (!(i == 0 ? IsNameStart(chars[i]) : IsNameChar(chars[i])))
            return false;
    return true;
}

// The code point is printed as at least four upper-case hex digits, so 0x1 reads U+0001.
QString ForbiddenCharMessage(const QString &text)
{
    const char32_t c = ForbiddenChar(text);
    if (!c)
        return {};
    return QStringLiteral("\"%1\" holds a character XML cannot hold (U+%2).")
        .arg(text, QStringLiteral("%1").arg(c == 0xFFFFFFFF ? 0u : uint(c), 4, 16, QLatin1Char('0')).toUpper());
}

// The encoding the parser reads a value in, told from its first bytes
// (the parser names it even for text cut short).
pugi::xml_encoding GuessEncoding(const QByteArray &bytes)
{
    // Only the encoding the parser detected is used; the result of the cut parse itself is
    // ignored.
    pugi::xml_document probe;
    const size_t head = size_t(qMin<qsizetype>(bytes.size(), 1024));
    return probe.load_buffer(bytes.constData(), head, pugi::parse_minimal).encoding;
}

// Empty for an encoding this cannot decode: the value is then read whole.
QByteArray ToUtf8(const QByteArray &bytes, pugi::xml_encoding encoding)
{
    // Latin-1 maps byte for byte, and UTF-16 and UTF-32 go through QStringDecoder. UTF-8 falls to
    // the default and gives an empty array, so a caller must use UTF-8 bytes as they are, as Load
    // does.
    QStringConverter::Encoding from;
    switch (encoding) {
    case pugi::encoding_latin1: return QString::fromLatin1(bytes).toUtf8();
    case pugi::encoding_utf16_le: from = QStringConverter::Utf16LE; break;
    case pugi::encoding_utf16_be: from = QStringConverter::Utf16BE; break;
    case pugi::encoding_utf32_le: from = QStringConverter::Utf32LE; break;
    case pugi::encoding_utf32_be: from = QStringConverter::Utf32BE; break;
    default: return {};
    }
    return QString(QStringDecoder(from)(bytes)).toUtf8();
}

// The encoding a value's declaration names where the parser would read
// the bytes as UTF-8 although they are not (windows-1252, ISO-8859-15,
// KOI8-R...). Empty for a UTF name, a name the converters do not know, or
// bytes that would not come back the same through it.
QByteArray DeclaredCodec(const QByteArray &bytes)
{
    // Looks only at a value that starts exactly with "<?xml", and only at the text before the
    // first "?>". A name is accepted when Qt can both decode and encode it, it is not a UTF-
    // codec, and decoding and then encoding the value gives back the same bytes. A later Save in
    // that codec then rewrites unchanged text as it was.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype close = bytes.indexOf("?>");
    static const QRegularExpression encoding(QStringLiteral("\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // Without a closing "?>" an empty string is searched, so no codec is found.
    const QRegularExpressionMatch m = encoding.match(QString::fromLatin1(bytes.left(close < 0 ? 0 : close)));
    if (!m.hasMatch())
        return {};
    const QByteArray name = m.captured(1).toLatin1();
    QStringDecoder decode(name.constData());
    QStringEncoder encode(name.constData());
    if (!decode.isValid() || !encode.isValid() || QByteArray(encode.name()).startsWith("UTF-"))
        return {};
    const QString text = decode(bytes);
    if (decode.hasError() || QByteArray(encode(text)) != bytes || encode.hasError())
        return {};
    return name;
}

// The first character of text that holds() refuses, or 0.
char32_t FirstNotHeld(const QString &text, const std::function<bool(char32_t)> &holds)
{
    for (const char32_t c : text.toUcs4())
        if (!holds(c))
            return c;
    return 0;
}

// Markup with every character holds() refuses written as a character
// reference where XML reads one: in text and in attribute values. Anywhere
// else (names, comments, instructions, CDATA, DOCTYPE) it stays, and *lost
// is set. Markup delimiters are ASCII, so a scan of the printed document
// tells the places apart.
QString WithReferences(const QString &markup, const std::function<bool(char32_t)> &holds, bool *lost)
{
    enum { Text, Tag, Value, Other } state = Text;
    QString end;      // what closes Other; empty for a declaration, closed by '>' outside brackets
    QChar quote;      // of an attribute value, or inside a declaration
    int brackets = 0; // of a declaration's internal subset
    QString out;
    qsizetype from = 0; // copied up to here
    for (qsizetype i = 0; i < markup.size();) {
        const QChar q = markup[i];
        char32_t c = q.unicode();
        qsizetype n = 1;
        if (q.isHighSurrogate() && i + 1 < markup.size() && markup[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(q, markup[i + 1]);
            n = 2;
        }
        const auto at = [&](const char *s) { return QStringView(markup).mid(i).startsWith(QLatin1String(s)); };
        switch (state) {
        case Text:
            if (c == '<') {
                state = Other;
                end = at("<!--")      ? QStringLiteral("-->")
                    : at("<![CDATA[") ? QStringLiteral("]]>")
                    : at("<?")        ? QStringLiteral("?>")
                                      : QString();
                // "<!" with no known ending, such as a DOCTYPE, stays in Other with an empty end.
                // A plain "<" or "</" starts a tag.
                if (end.isEmpty() && !at("<!"))
                    state = Tag;
                quote = QChar();
                brackets = 0;
            }
            break;
        case Tag:
            if (c == '"' || c == '\'') {
                state = Value;
                quote = q;
            } else if (c == '>') {
                state = Text;
            }
            break;
        case Value:
            if (q == quote)
                state = Tag;
            break;
        case Other:
            if (!end.isEmpty()) {
                if (q == end[0] && QStringView(markup).mid(i).startsWith(end)) {
                    i += end.size();
                    state = Text;
                    continue;
                }
            } else if (!quote.isNull()) {
                if (q == quote)
                    quote = QChar();
            } else if (c == '"' || c == '\'') {
                quote = q;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                state = Text;
            }
            break;
        }
        // Only characters above 0x7F are tested; ASCII is taken as held. In text or an attribute
        // value, a refused character becomes a decimal reference, so U+20AC is written &#8364;.
        // The text before it is copied in one append. Anywhere else the character is kept as it
        // is, and lost is set.
        if (c > 0x7F && !holds(c)) {
            if (state == Text || state == Value) {
                out.append(markup.constData() + from, i - from);
                out += QStringLiteral("&#%1;").arg(uint(c));
                i += n;
                from = i;
                continue;
            }
            *lost = true;
        }
        i += n;
    }
    out.append(markup.constData() + from, markup.size() - from);
    return out;
}

// Why a conforming reader does not take the value as one well-formed
// document, or empty. utf8 is the value decoded (empty when it was not).
QString ReaderFault(const QByteArray &bytes, pugi::xml_encoding encoding, const QByteArray &utf8)
{
    // When the bytes already are the UTF-8 form, they are decoded strictly so that invalid
    // sequences are reported. Otherwise the converted form is read. The text then goes to
    // ReadAsXmlDocument for its verdict.
    QString text;
    if (encoding == pugi::encoding_utf8 && utf8 == bytes) {
        QStringDecoder decode(QStringConverter::Utf8);
        text = decode(bytes);
        if (decode.hasError())
            return QStringLiteral("its bytes are not valid UTF-8");
    } else {
        text = QString::fromUtf8(utf8);
    }
    const TXmlReaderFault fault = ReadAsXmlDocument(text);
    return fault.Ok() ? QString() : fault.Described();
}

} // namespace

// Clear runs first, so a failed load leaves an empty document rather than the previous one.
bool TXmlDocument::Load(const QByteArray &bytes, QString *error)
{
    Clear();
    if (bytes.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("The value is empty.");
        return false;
    }
    // Deep content is found and held in UTF-8, whatever the value's encoding.
    const pugi::xml_encoding encoding = GuessEncoding(bytes);
    // A declared codec is looked for only when the parser would read UTF-8. A declared
    // windows-1252, for example, then decodes the bytes, and the parse reads the UTF-8 form of the
    // result.
    const QByteArray codec = encoding == pugi::encoding_utf8 ? DeclaredCodec(bytes) : QByteArray();
    const QByteArray utf8 = !codec.isEmpty() ? QString(QStringDecoder(codec.constData())(bytes)).toUtf8()
        : encoding == pugi::encoding_utf8    ? bytes
                                             : ToUtf8(bytes, encoding);
    // Runs are looked for only in a UTF-8 form. For an encoding ToUtf8 cannot convert, utf8 is
    // empty, and the value is parsed as it stands.
    const QVector<TXmlDeepRun> runs = utf8.isEmpty() ? QVector<TXmlDeepRun>() : FindDeepRuns(utf8, NodeDepth);
    pugi::xml_parse_result r;
    const bool held = !runs.isEmpty() && LoadWithDeepRuns(utf8, runs, &r);
    // The run-cut parse read UTF-8 text, so r.encoding is set back to the value's own encoding for
    // Save.
    if (held)
        r.encoding = encoding;
    else if (!codec.isEmpty()) // read as the UTF-8 it was turned into
        r = Doc.load_buffer(utf8.constData(), size_t(utf8.size()), XmlParseFlags, pugi::encoding_utf8);
    else
        r = Doc.load_buffer(bytes.constData(), size_t(bytes.size()), XmlParseFlags);
    // A parse that succeeds but yields no element, such as a lone comment, is refused too.
    if (!r || !Doc.document_element()) {
        if (error)
            *error = r ? QStringLiteral("The value has no root element.")
                       : QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(r.description())).arg(r.offset);
        Clear();
        return false;
    }
    Encoding = r.encoding;
    Codec = codec;
    if (!held)
        Settle(Doc, utf8); // an encoding the parser alone knows leaves it empty: no layout is read
    // Filled after every successful load from a separate conforming read; empty when that reader
    // accepts the value.
    NotWellFormed = ReaderFault(bytes, encoding, utf8);
    // Set when the value starts with a UTF-8, UTF-16 LE or UTF-16 BE byte order mark, so that Save
    // writes one back.
    Bom = bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    return true;
}

// Each run [Begin, End) of the UTF-8 bytes is replaced by "<?marker k?>", k being its index, so
// pugixml parses only the short document. The runs must be ascending and must not overlap.
// Example: "<a>XYZ</a>" with one run 3..6 becomes "<a><?qv-source-… 0?></a>". On success, Source,
// Runs and Marker keep what WithHeldSource needs.
bool TXmlDocument::LoadWithDeepRuns(const QByteArray &bytes, const QVector<TXmlDeepRun> &runs,
                                    pugi::xml_parse_result *result)
{
    // A name no document holds by chance: the stand-ins are told apart by it.
    const QByteArray marker = "qv-source-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray cut;
    qsizetype from = 0;
    for (qsizetype k = 0; k < runs.size(); ++k) {
        cut.append(bytes.constData() + from, runs[k].Begin - from);
        cut += "<?" + marker + ' ' + QByteArray::number(k) + "?>";
        from = runs[k].End;
    }
    cut.append(bytes.constData() + from, bytes.size() - from);
    *result = Doc.load_buffer(cut.constData(), size_t(cut.size()), XmlParseFlags, pugi::encoding_utf8);
    if (!*result || !Doc.document_element()) {
        Doc.reset(); // read whole again, so a fault is named at its own offset
        return false;
    }
    Source = bytes;
    Runs = runs;
    Marker = marker;
    Settle(Doc, cut);
    return true;
}

bool TXmlDocument::IsHeldAsSource(pugi::xml_node node) const
{
    return !Marker.isEmpty() && node.type() == pugi::node_pi && Marker == node.name();
}

// Each "<?marker k?>" in the printed text is replaced by the bytes of run k from Source. A mark
// whose number does not parse, or is out of range, is skipped: from stays put, so the mark is
// copied as printed. Example: with run 0 being bytes 3..6, the mark is replaced by those three
// bytes.
QByteArray TXmlDocument::WithHeldSource(QByteArray printed) const
{
    if (Runs.isEmpty())
        return printed;
    const QByteArray mark = "<?" + Marker + ' ';
    qsizetype at = printed.indexOf(mark);
    if (at < 0)
        return printed;
    QByteArray out;
    qsizetype from = 0; // copied up to here
    for (; at >= 0; at = printed.indexOf(mark, at + 1)) {
        const qsizetype number = at + mark.size();
        const qsizetype end = printed.indexOf("?>", number);
        bool ok = false;
        const qsizetype k = end < 0 ? -1 : printed.mid(number, end - number).toLongLong(&ok);
        if (!ok || k < 0 || k >= Runs.size())
            continue;
        out.append(printed.constData() + from, at - from);
        out.append(Source.constData() + Runs[k].Begin, Runs[k].End - Runs[k].Begin);
        from = end + 2;
    }
    out.append(printed.constData() + from, printed.size() - from);
    return out;
}

void TXmlDocument::Clear()
{
    Doc.reset();
    Encoding = pugi::encoding_utf8;
    Codec.clear();
    HeldChars.clear();
    EntityNames.clear();
    Marks.Clear();
    NotWellFormed.clear();
    Bom = false;
    Source.clear();
    Runs.clear();
    Marker.clear();
}

// Prints with NodeText, which is readable or compact and has its runs restored, then re-encodes
// the text. A declared codec and Latin-1 go through Encode, which may set *lost. UTF-16 and UTF-32
// go through Qt, with a BOM if the value had one. Anything else is written as UTF-8. A null lost
// is pointed at a local flag so the code below can always write it.
QByteArray TXmlDocument::Save(bool *lost) const
{
    bool dropped = false;
    if (!lost)
        lost = &dropped;
    *lost = false;
    const QByteArray utf8 = NodeText(Doc);
    // The document goes back in the encoding it came in, with its BOM:
    // without one a UTF-16 document could not be told apart any more.
    const QStringConverter::Flags flags = Bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    const auto encode = [&](QStringConverter::Encoding e) {
        return QByteArray(QStringEncoder(e, flags)(QString::fromUtf8(utf8)));
    };
    if (!Codec.isEmpty())
        return Encode(utf8, lost);
    switch (Encoding) {
    case pugi::encoding_utf16_le: return encode(QStringConverter::Utf16LE);
    case pugi::encoding_utf16_be: return encode(QStringConverter::Utf16BE);
    case pugi::encoding_utf32_le: return encode(QStringConverter::Utf32LE);
    case pugi::encoding_utf32_be: return encode(QStringConverter::Utf32BE);
    case pugi::encoding_latin1: return Encode(utf8, lost);
    default: return Bom ? "\xef\xbb\xbf" + utf8 : utf8;
    }
}

bool TXmlDocument::Narrow() const
{
    return Encoding == pugi::encoding_latin1 || !Codec.isEmpty();
}

// Without a codec, only Latin-1 is narrow, holding code points up to U+00FF. With a codec, ASCII
// is taken as held, and any other code point is encoded on its own once; the answer is cached in
// HeldChars. A character that encodes to nothing, or with an error, is refused.
bool TXmlDocument::Holds(char32_t c) const
{
    if (Codec.isEmpty())
        return Encoding != pugi::encoding_latin1 || c <= 0xFF;
    if (c < 0x80)
        return true;
    const auto known = HeldChars.constFind(c);
    if (known != HeldChars.cend())
        return *known;
    QStringEncoder encode(Codec.constData());
    const QByteArray probe = encode(QString::fromUcs4(&c, 1)); // encodes only when taken
    return *HeldChars.insert(c, !probe.isEmpty() && !encode.hasError());
}

QString TXmlDocument::EncodingName() const
{
    return Codec.isEmpty() ? QStringLiteral("ISO-8859-1") : QString::fromLatin1(Codec);
}

// With a codec, the whole text is tried first. Only when that fails is it redone with references,
// using a fresh encoder because the first one keeps its error state.
QByteArray TXmlDocument::Encode(const QByteArray &utf8, bool *lost) const
{
    const QString text = QString::fromUtf8(utf8);
    const auto holds = [this](char32_t c) { return Holds(c); };
    if (Codec.isEmpty()) {
        // Characters up to U+00FF take lead bytes below 0xC4: most documents
        // hold nothing else and need no scan.
        if (std::none_of(utf8.cbegin(), utf8.cend(), [](char b) { return uchar(b) >= 0xC4; }))
            return text.toLatin1();
        return WithReferences(text, holds, lost).toLatin1();
    }
    QStringEncoder encode(Codec.constData());
    const QByteArray out = encode(text);
    if (!encode.hasError())
        return out;
    QStringEncoder again(Codec.constData());
    return again(WithReferences(text, holds, lost));
}

// Runs a full Encode and throws the bytes away; only the lost flag is used.
bool TXmlDocument::LosesCharacters() const
{
    if (!Narrow())
        return false;
    bool lost = false;
    Encode(NodeText(Doc), &lost);
    return lost;
}

// Text is never refused here, because Encode writes refused characters in text as references. Any
// other place is checked with Holds, and the message names the first refused character: U+0416 in
// a name, for instance, is refused under ISO-8859-1.
QString TXmlDocument::CheckEncoding(const QString &text, TXmlPlace place) const
{
    if (place == TXmlPlace::Text)
        return {};
    const char32_t c = FirstNotHeld(text, [this](char32_t c) { return Holds(c); });
    if (!c)
        return {};
    const QString where = place == TXmlPlace::Name ? QStringLiteral("a name")
        : place == TXmlPlace::Comment              ? QStringLiteral("a comment")
        : place == TXmlPlace::Instruction          ? QStringLiteral("a processing instruction")
        : place == TXmlPlace::CData                ? QStringLiteral("a CDATA section")
                                                   : QStringLiteral("the DOCTYPE");
    return QStringLiteral("\"%1\" cannot be written: this document's encoding, %2, cannot hold \"%3\" (U+%4) in %5.")
        .arg(text, EncodingName(), QString::fromUcs4(&c, 1),
             QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper(), where);
}

// Checks the subtree's top node, then every node below it, stopping at the first message. Element
// and processing instruction names are checked, then attribute names, then the value of any
// non-element node in the place ValuePlace gives it. A wide encoding skips the check.
QString TXmlDocument::CheckEncoding(pugi::xml_node subtree) const
{
    if (!Narrow())
        return {};
    QString refused;
    const auto check = [&](pugi::xml_node n) {
        if (!refused.isEmpty())
            return;
        if (n.type() == pugi::node_element || n.type() == pugi::node_pi)
            refused = CheckEncoding(FromUtf8(n.name()), TXmlPlace::Name);
        for (pugi::xml_attribute a = n.first_attribute(); a && refused.isEmpty(); a = a.next_attribute())
            refused = CheckEncoding(FromUtf8(a.name()), TXmlPlace::Name);
        if (refused.isEmpty() && n.type() != pugi::node_element)
            refused = CheckEncoding(FromUtf8(n.value()), ValuePlace(n));
    };
    check(subtree);
    Walk(subtree, [&](pugi::xml_node n, int) { check(n); });
    return refused;
}

// Indented output is allowed while its estimate stays within 16 MiB plus four times the compact
// estimate. An element at depth 2 adds 4 * 3 + 4 = 16 to indent. Any held-source node forces
// compact output, since only the compact print gets its bytes back through WithHeldSource.
bool TXmlDocument::ReadableFits(pugi::xml_node node) const
{
    // Each element takes up to two indented lines; the compact size is
    // guessed from names and values.
    qint64 indent = 0, compact = 0;
    bool held = false; // deep content is written as it stands, not indented
    Walk(node, [&](pugi::xml_node n, int depth) {
        held = held || IsHeldAsSource(n);
        indent += 4 * qint64(depth + 1) + 4;
        compact += qint64(std::strlen(n.name())) * 2 + qint64(std::strlen(n.value())) + 5;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            compact += qint64(std::strlen(a.name()) + std::strlen(a.value())) + 4;
    });
    return !held && indent <= (qint64(16) << 20) + 4 * compact;
}

// Readable output does not go through WithHeldSource; ReadableFits refuses it whenever the subtree
// holds a marked node.
QByteArray TXmlDocument::NodeText(pugi::xml_node node) const
{
    if (Output == TXmlOutput::Readable && ReadableFits(node))
        return PrintIndented(node, Marks);
    return WithHeldSource(PrintCompact(node, Marks));
}

void TXmlDocument::Settle(pugi::xml_node top, const QByteArray &text)
{
    Marks.Capture(top, text); // first: it forgets what the nodes' places held before
    SettleHeldValues(top, &EntityNames, &Marks.Singles);
}

// Only the declaration and the DOCTYPE before the root element are printed; comments and
// instructions standing there are left out.
QString TXmlDocument::Prolog() const
{
    QByteArray prolog;
    for (pugi::xml_node n = Doc.first_child(); n && n.type() != pugi::node_element; n = n.next_sibling())
        if (n.type() == pugi::node_declaration || n.type() == pugi::node_doctype)
            prolog += PrintCompact(n, Marks);
    return QString::fromUtf8(prolog);
}

// Prints the whole document compact, with skip passed to PrintCompact, puts back the held runs and
// asks the conforming reader.
TXmlReaderFault TXmlDocument::CheckWhole(pugi::xml_node skip) const
{
    return ReadAsXmlDocument(QString::fromUtf8(WithHeldSource(PrintCompact(Doc, Marks, skip))));
}

// An xml-stylesheet instruction gets a kind of its own; any unlisted node type is Unknown.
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

// An element's value is its direct text children joined and read through ReadHeld; text inside
// child elements is not included. So "<a> <b/> </a>" gives empty, and "<a>x<b/>y</a>" gives "xy".
// A declaration shows its attributes as name="value" pairs joined by spaces.
QString ValueOf(pugi::xml_node node)
{
    if (node.type() == pugi::node_element) {
        QString text;
        bool nested = false;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (IsText(c))
                text += ReadHeld(c.value(), TXmlValueKind::Text);
            else
                nested = true;
        }
        // Blanks that only lay out the elements inside are no value to show.
        if (nested && text.trimmed().isEmpty())
            return {};
        return text;
    }
    if (node.type() == pugi::node_declaration) {
        QStringList parts;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            parts << FromUtf8(a.name()) + QStringLiteral("=\"") + FromUtf8(a.value()) + '"';
        return parts.join(' ');
    }
    if (IsText(node))
        return ReadHeld(node.value(), TXmlValueKind::Text);
    return WithLfLineEnds(FromUtf8(node.value()));
}

QString ValueOf(pugi::xml_attribute attribute)
{
    return ReadHeld(attribute.value(), TXmlValueKind::Attribute);
}

bool SetValue(pugi::xml_attribute attribute, const QString &value, const TXmlEntityNames &entities)
{
    return attribute.set_value(ToHeld(value, TXmlValueKind::Attribute, entities).constData());
}

// Only elements and processing instructions carry names. A blank name is refused; other validity
// is judged by CheckName.
bool SetName(pugi::xml_node node, const QString &name)
{
    if (node.type() != pugi::node_element && node.type() != pugi::node_pi)
        return false;
    if (name.trimmed().isEmpty())
        return false;
    return node.set_name(Utf8(name).constData());
}

// On an element, the first direct text child is kept and any other is removed, and a new one is
// put first. Setting "z" on "<a>x<b/>y</a>" gives "<a>z<b/></a>". An empty value removes the text,
// and child elements stay. Document, declaration and null nodes are refused. Comments, CDATA,
// instructions and DOCTYPE take the value as plain UTF-8.
bool SetValue(pugi::xml_node node, const QString &value, const TXmlEntityNames &entities)
{
    if (node.type() == pugi::node_element) {
        pugi::xml_node text;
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
        if (value.isEmpty()) {
            if (text)
                node.remove_child(text);
            return true;
        }
        if (!text)
            text = node.prepend_child(pugi::node_pcdata);
        return text.set_value(ToHeld(value, TXmlValueKind::Text, entities).constData());
    }
    if (node.type() == pugi::node_document || node.type() == pugi::node_declaration || node.type() == pugi::node_null)
        return false;
    if (IsText(node))
        return node.set_value(ToHeld(value, TXmlValueKind::Text, entities).constData());
    return node.set_value(Utf8(value).constData());
}

// A null node counts as single. An element qualifies when it has no attributes and only text
// children: "<a>x</a>" and "<a/>" do, "<a><b/></a>" does not.
bool IsSingleElement(pugi::xml_node node)
{
    if (!node)
        return true;
    if (node.type() != pugi::node_element || node.first_attribute())
        return false;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (!IsText(c))
            return false;
    return true;
}

// Walks down to the deepest last descendant, removes it and climbs to its parent, so each
// remove_child frees a childless node. node itself goes last, removed from its own parent. A null
// node, or one without a parent such as the document, is left alone.
void RemoveTree(pugi::xml_node node)
{
    if (!node || !node.parent())
        return;
    // Leaves first: pugixml frees a removed subtree by recursion.
    pugi::xml_node n = node;
    for (;;) {
        while (n.last_child())
            n = n.last_child();
        if (n == node)
            break;
        pugi::xml_node parent = n.parent();
        parent.remove_child(n);
        n = parent;
    }
    node.parent().remove_child(node);
}

// Counts steps up to the document node: the root element gives 0 and its child 1, while the
// document node or a null node gives -1.
int DepthOf(pugi::xml_node node)
{
    int depth = -1;
    for (pugi::xml_node n = node; n && n.type() != pugi::node_document; n = n.parent())
        ++depth;
    return depth;
}

// A processing instruction may not be called "xml" in any letter case; that name belongs to the
// XML declaration.
QString CheckName(pugi::xml_node node, const QString &name)
{
    if (node.type() == pugi::node_element)
        return IsXmlName(name) ? QString() : QStringLiteral("\"%1\" is not a valid element name.").arg(name);
    if (node.type() == pugi::node_pi) {
        if (IsXmlName(name) && name.compare(QStringLiteral("xml"), Qt::CaseInsensitive) != 0)
            return {};
        return QStringLiteral("\"%1\" is not a valid processing instruction name.").arg(name);
    }
    return QStringLiteral("A %1 has no name to change.").arg(NameOf(node));
}

// Names are compared as UTF-8 bytes, case included. The attribute being renamed is left out, so
// keeping its own name passes.
QString CheckAttributeName(pugi::xml_node owner, pugi::xml_attribute attribute, const QString &name)
{
    if (!IsXmlName(name))
        return QStringLiteral("\"%1\" is not a valid attribute name.").arg(name);
    const QByteArray utf8 = Utf8(name);
    for (pugi::xml_attribute a = owner.first_attribute(); a; a = a.next_attribute())
        if (a != attribute && utf8 == a.name())
            return QStringLiteral("The element already has an attribute \"%1\".").arg(name);
    return {};
}

// For an element, parts counts the direct text children. With two or more and a non-empty joined
// value, as in "<a>x<b/>y</a>", SetValue would fold them into the first, so the edit is refused.
// Blank layout text alone gives an empty value and passes.
QString CheckValue(pugi::xml_node node, const QString &value)
{
    if (QString bad = ForbiddenCharMessage(value); !bad.isEmpty())
        return bad;
    switch (node.type()) {
    case pugi::node_element: {
        // Text split by elements inside: the joined value cannot say where
        // each part goes, so its parts are edited in the source.
        int parts = 0;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
            parts += IsText(c) ? 1 : 0;
        if (parts > 1 && !ValueOf(node).isEmpty())
            return QStringLiteral("The text of <%1> is split by the elements inside it; edit it in the element's "
                                  "source.")
                .arg(FromUtf8(node.name()));
        return {};
    }
    case pugi::node_comment:
        // The value is written between "<!--" and "-->", so "--" inside it, or a trailing "-",
        // would not give a valid comment.
        if (value.contains(QStringLiteral("--")) || value.endsWith('-'))
            return QStringLiteral(
                       "The comment \"%1\" cannot be written: a comment cannot hold \"--\" or end with \"-\".")
                .arg(value);
        return {};
    case pugi::node_pi:
        if (value.contains(QStringLiteral("?>")))
            return QStringLiteral("The processing instruction \"%1\" cannot hold \"?>\".").arg(value);
        return {};
    // The value is parsed in a probe document with DOCTYPE parsing on. It passes only when pugixml
    // reads it back, byte for byte, as the DOCTYPE's value.
    case pugi::node_doctype: {
        pugi::xml_document probe;
        const QByteArray text = "<!DOCTYPE " + Utf8(value) + "><r/>";
        const pugi::xml_parse_result r =
            probe.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_doctype);
        if (!r || Utf8(value) != probe.first_child().value())
            return QStringLiteral("The DOCTYPE \"%1\" is not well-formed.").arg(value);
        return {};
    }
    case pugi::node_declaration: return QStringLiteral("The XML declaration cannot be changed here.");
    default: return {};
    }
}

QString CheckAttributeValue(const QString &value)
{
    return ForbiddenCharMessage(value);
}

// Elements, text and every other type map to Text, which CheckEncoding never refuses.
TXmlPlace ValuePlace(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_comment: return TXmlPlace::Comment;
    case pugi::node_pi: return TXmlPlace::Instruction;
    case pugi::node_cdata: return TXmlPlace::CData;
    case pugi::node_doctype: return TXmlPlace::DocType;
    default: return TXmlPlace::Text;
    }
}
