/*
 * Recovers the spelling details a parser drops for a freshly parsed subtree by walking the source
 * bytes alongside the pugixml nodes. Capture visits top and its descendants in document order and
 * hands each to a TTagReader. The reader moves a cursor to the next start tag, processing
 * instruction, declaration or DOCTYPE, checks that the name there matches the node, and records
 * blanks, spacing around '=' and end-tag form in the TXmlLayout tables. End tags met on the way
 * are matched against a stack of open elements so the blanks before their '>' can be kept. The
 * first mismatch between text and nodes ends the walk, and later tags keep the writer's defaults.
 */
#include "gui/UXmlLayout.h"

#include <cstring>
#include <vector>

namespace {

// These are the four XML white-space characters; anything else, including other Unicode spaces,
// ends a run of blanks.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the text the nodes were parsed from alongside them, in document
// order: each start tag, PI and DOCTYPE is the next node of its kind.
class TTagReader {
public:
    TTagReader(const QByteArray &text, TXmlLayout *layout)
        : P(text.constData()), End(text.constData() + text.size()), Layout(layout)
    {
    }

    // Comments, CDATA and character data are not located here, because Next skips their text while
    // looking for the following tag. The declaration's attributes start after the five characters
    // of "<?xml" and end at "?>".
    bool Read(pugi::xml_node n)
    {
        switch (n.type()) {
        case pugi::node_element: return Next() && Element(n);
        case pugi::node_pi: return Next() && Instruction(n);
        case pugi::node_declaration: return Next() && At("<?xml") && Attributes(n, 5, "?>");
        case pugi::node_doctype: return Next() && DocType(n);
        default: return true;
        }
    }
    // The end tags after the last node read.
    void Finish() { Next(); }

private:
    const char *P, *End;
    TXmlLayout *Layout;
    std::vector<pugi::xml_node> Open; // elements whose end tag lies ahead

    bool At(const char *s) const
    {
        const size_t n = std::strlen(s);
        return size_t(End - P) >= n && std::memcmp(P, s, n) == 0;
    }
    // Leaves P just after the first occurrence of s, or at End when s never occurs.
    void SkipPast(const char *s)
    {
        const size_t n = std::strlen(s);
        for (; P < End; ++P)
            if (At(s)) {
                P += n;
                return;
            }
    }
    QByteArray Blanks()
    {
        const char *from = P;
        while (P < End && IsBlank(*P))
            ++P;
        return QByteArray(from, P - from);
    }
    // Stops at a blank, at one of stops or at the end of the text; the result may be empty.
    QByteArray Name(const char *stops)
    {
        const char *from = P;
        while (P < End && !IsBlank(*P) && !std::strchr(stops, *P))
            ++P;
        return QByteArray(from, P - from);
    }
    // To the next start tag, PI or DOCTYPE; false at the end of the text.
    bool Next()
    {
        while (P < End) {
            const char *lt = static_cast<const char *>(std::memchr(P, '<', size_t(End - P)));
            if (!lt)
                break;
            P = lt;
            // Comments and CDATA sections are skipped whole, so a '<' inside them is never taken
            // for a tag. Any other "<!" construct is skipped to its first '>', and a '<' followed
            // by '?' or a name counts as the next tag.
            if (At("<!--"))
                SkipPast("-->");
            else if (At("<![CDATA["))
                SkipPast("]]>");
            else if (At("</"))
                EndTag();
            else if (At("<!DOCTYPE") || !At("<!"))
                return true;
            else
                SkipPast(">");
        }
        // With P at End, every later Next fails at once.
        P = End;
        return false;
    }
    void EndTag()
    {
        P += 2;
        Name(">");
        const QByteArray tail = Blanks();
        if (P < End)
            ++P; // '>'
        // An end tag with nothing open is consumed and recorded nowhere. Otherwise Open.back() is
        // taken as the element it closes, and the name read is not compared.
        if (Open.empty())
            return;
        // Only blanks that are actually there are stored; for example "</u  >" keeps "  " as the
        // EndTail of the innermost open element.
        if (!tail.isEmpty())
            Layout->Tags[Open.back().internal_object()].EndTail = tail;
        Open.pop_back();
    }
    bool Element(pugi::xml_node n)
    {
        ++P;
        // A different name means text and nodes have drifted apart, and false stops the whole
        // capture.
        if (Name("/>") != n.name())
            return false;
        return Attributes(n, 0, nullptr);
    }
    // From P + skip up to the tag's end: "/>" or ">" for an element, close otherwise.
    bool Attributes(pugi::xml_node n, int skip, const char *close)
    {
        P += skip;
        Layout->Forget(n);
        // Walks the node's attributes in step with the text. Each round first reads the blanks
        // before the next token, and reaching the tag's end wins over any attribute still left on
        // the node. Text that has not ended when no attribute is left fails.
        for (pugi::xml_attribute a = n.first_attribute();; a = a.next_attribute()) {
            const QByteArray lead = Blanks();
            const bool ends = close ? At(close) : At("/>") || At(">");
            if (ends || !a) {
                if (!ends)
                    return false;
                // For example "<u />" gives Tail " " and opens nothing, while "<u></u>" with no
                // child gives EndTag true and pushes u so the blanks in its end tag can be kept.
                const bool empty = !close && *P == '/';
                P += close ? qsizetype(std::strlen(close)) : empty ? 2 : 1;
                TXmlTagLayout tag;
                tag.Tail = lead;
                tag.EndTag = !close && !empty && !n.first_child();
                // Default spellings are not stored, so the table holds only tags written
                // differently from the writer's output.
                if (!tag.Tail.isEmpty() || tag.EndTag)
                    Layout->Tags.insert(n.internal_object(), tag);
                if (!close && !empty)
                    Open.push_back(n);
                return true;
            }
            if (!Attribute(a, lead))
                return false;
        }
    }
    bool Attribute(pugi::xml_attribute a, const QByteArray &lead)
    {
        Layout->Forget(a);
        if (Name("=") != a.name())
            return false;
        // from marks the end of the name, so Equals keeps the blanks on both sides of '='; for
        // example "a = 'x'" gives Equals " = ".
        const char *from = P;
        Blanks();
        if (P >= End || *P != '=')
            return false;
        ++P;
        Blanks();
        TXmlAttributeLayout layout;
        layout.Lead = lead;
        layout.Equals = QByteArray(from, P - from);
        if (P >= End)
            return false;
        // The value runs from its opening quote to the next occurrence of the same character. It
        // is only skipped here, not kept.
        const char *close = static_cast<const char *>(std::memchr(P + 1, *P, size_t(End - P - 1)));
        if (!close)
            return false;
        P = close + 1;
        // Only a lead other than one space, or an '=' with blanks around it, is stored.
        if (layout.Lead != " " || layout.Equals != "=")
            Layout->Attributes.insert(a.internal_object(), layout);
        return true;
    }
    bool Instruction(pugi::xml_node n)
    {
        P += 2;
        Layout->Forget(n);
        // Name stops at '?', so "<?pi?>" gives the name pi followed by an empty gap.
        if (Name("?") != n.name())
            return false;
        KeepGap(n, Blanks());
        SkipPast("?>");
        return true;
    }
    bool DocType(pugi::xml_node n)
    {
        if (!At("<!DOCTYPE"))
            return false;
        P += 9;
        Layout->Forget(n);
        KeepGap(n, Blanks());
        // Past its internal subset, whose quoted strings and comments may hold '<' and '>'.
        int brackets = 0;
        // brackets counts '[' minus ']', so a '>' inside the internal subset does not end the
        // DOCTYPE. A quoted string without a closing quote runs to End.
        while (P < End) {
            if (At("<!--")) {
                SkipPast("-->");
                continue;
            }
            if (At("<?")) {
                SkipPast("?>");
                continue;
            }
            const char c = *P++;
            if (c == '"' || c == '\'') {
                const char *close = static_cast<const char *>(std::memchr(P, c, size_t(End - P)));
                P = close ? close + 1 : End;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                break;
            }
        }
        return true;
    }
    void KeepGap(pugi::xml_node n, const QByteArray &gap)
    {
        // The writer's own gap is one space before a non-empty value and nothing before an empty
        // one; for example "<?pi   data?>" stores "   ". GapRead marks even an empty gap read
        // where a space would be written.
        if (gap == (*n.value() ? " " : ""))
            return;
        TXmlTagLayout &tag = Layout->Tags[n.internal_object()];
        tag.Gap = gap;
        tag.GapRead = true;
    }
};

} // namespace

void TXmlLayout::Clear()
{
    Singles.clear();
    Tags.clear();
    Attributes.clear();
}

// Drops both the single-quote mark and the spacing kept for this attribute.
void TXmlLayout::Forget(pugi::xml_attribute a)
{
    Singles.remove(a.internal_object());
    Attributes.remove(a.internal_object());
}

void TXmlLayout::Capture(pugi::xml_node top, const QByteArray &text)
{
    TTagReader reader(text, this);
    // A loop, not recursion: the value decides how deep it nests.
    pugi::xml_node n = top.type() == pugi::node_document ? top.first_child() : top;
    // end is the node the walk must not climb out of: the document itself, or top's parent so that
    // top's siblings are never visited.
    const pugi::xml_node end = top.type() == pugi::node_document ? top : top.parent();
    while (n) {
        // A mismatch returns without Finish, so end tags after it stay unread.
        if (!reader.Read(n))
            return;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        for (;;) {
            // A childless top, or climbing back to it, ends the walk, and Finish then reads the
            // end tags still ahead.
            if (n == top)
                return reader.Finish();
            if (n.next_sibling()) {
                n = n.next_sibling();
                break;
            }
            n = n.parent();
            if (n == end || n == top)
                return reader.Finish();
        }
    }
}

const TXmlTagLayout *TXmlLayout::Tag(pugi::xml_node node) const
{
    // An empty table answers without hashing the node. The pointer returned points into the hash
    // and holds only until the table next changes.
    if (Tags.isEmpty())
        return nullptr;
    const auto it = Tags.constFind(node.internal_object());
    return it == Tags.cend() ? nullptr : &*it;
}

const TXmlAttributeLayout *TXmlLayout::Attribute(pugi::xml_attribute a) const
{
    if (Attributes.isEmpty())
        return nullptr;
    const auto it = Attributes.constFind(a.internal_object());
    return it == Attributes.cend() ? nullptr : &*it;
}
