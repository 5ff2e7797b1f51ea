/*
 * Scans UTF-8 XML bytes once, left to right, keeping a stack of where each open element's name
 * starts, and collects the stretches of sibling content at the cut depth. Run hands each position
 * to Text or to Markup, which picks the comment, CDATA, DOCTYPE, PI, start-tag or end-tag handler.
 * Each handler moves the shared cursor I, and any false return ends the whole scan. A run opens at
 * the first start tag at the cut level, grows through ItemDone after each item finished there, and
 * closes on non-blank text or on the end tag of the element that holds it.
 */
#include "gui/UXmlNesting.h"

#include <cstring>
#include <limits>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Name bytes as the document parser takes them: any byte of a multi-byte
// UTF-8 character counts as a letter.
bool IsNameStart(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(uchar c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class TNestingScan {
public:
    TNestingScan(QByteArrayView xml, int depth) : P(xml.data()), N(xml.size()), Depth(depth) {}

    // False when the bytes are not something this scan vouches for.
    bool Run()
    {
        // Open stores name offsets as quint32, so sizes at or above that limit are refused, and a
        // depth below 1 names no level under the root.
        if (Depth < 1 || quint64(N) >= std::numeric_limits<quint32>::max() || std::memchr(P, 0, size_t(N)))
            return false; // NULs: UTF-16 or UTF-32, or not text at all
        if (At("\xFE\xFF") || At("\xFF\xFE"))
            return false;
        if (At("\xEF\xBB\xBF"))
            I = 3;
        // Only a declaration at the very start passes here; a later "<?xml " is refused by Markup
        // as a PI named xml.
        if (!Declaration())
            return false;
        while (I < N) {
            if (P[I] != '<') {
                Text();
                continue;
            }
            if (!Markup())
                return false;
        }
        // The scan fails on a document with no root element or with elements left open, such as a
        // truncated one.
        return Rooted && Open.isEmpty();
    }

    QVector<TXmlDeepRun> Runs;

private:
    const char *P;
    qsizetype N;
    int Depth;
    qsizetype I = 0;
    QVector<quint32> Open; // where the name of each open element starts
    // RunBegin is -1 while no run is open. RunEnd follows the end of the last item finished at the
    // cut level, so blanks after that item stay outside the run.
    qsizetype RunBegin = -1;
    qsizetype RunEnd = -1;
    bool Rooted = false;

    bool At(const char *s) const
    {
        const qsizetype l = qsizetype(std::strlen(s));
        return N - I >= l && std::memcmp(P + I, s, size_t(l)) == 0;
    }
    qsizetype NameEnd(qsizetype from) const
    {
        if (from >= N || !IsNameStart(uchar(P[from])))
            return from;
        while (from < N && IsNameChar(uchar(P[from])))
            ++from;
        return from;
    }
    bool SkipPast(const char *end)
    {
        const qsizetype at = QByteArrayView(P, N).indexOf(QByteArrayView(end), I);
        if (at < 0)
            return false;
        I = at + qsizetype(std::strlen(end));
        return true;
    }
    void SkipSpace()
    {
        while (I < N && IsSpace(P[I]))
            ++I;
    }
    // With depth 2, the level is reached inside the root and one of its children, where Open holds
    // two names and the next start tag is at depth 2.
    bool AtCutLevel() const { return Open.size() == Depth; }
    // A comment, PI, CDATA or element just ended at the cut level.
    void ItemDone()
    {
        if (AtCutLevel() && RunBegin >= 0)
            RunEnd = I;
    }
    void CloseRun()
    {
        if (RunBegin >= 0)
            Runs.append({RunBegin, RunEnd});
        RunBegin = -1;
    }

    // The declaration is the one place a PI may be named xml.
    bool Declaration()
    {
        // "<?xml-stylesheet" is not a declaration here and reaches Markup, where its 14-byte
        // target passes as an ordinary PI.
        if (!At("<?xml") || I + 5 >= N || !(IsSpace(P[I + 5]) || P[I + 5] == '?'))
            return true;
        return SkipPast("?>");
    }

    void Text()
    {
        const qsizetype begin = I;
        const qsizetype lt = QByteArrayView(P, N).indexOf('<', I);
        I = lt < 0 ? N : lt;
        if (!AtCutLevel() || RunBegin < 0)
            return;
        // Blank text keeps the run going, so indentation between siblings stays inside it. Any
        // other byte closes the run at RunEnd, which leaves out this text.
        for (qsizetype k = begin; k < I; ++k)
            if (!IsSpace(P[k])) {
                CloseRun(); // text stays a node of its own, with the spaces around it
                return;
            }
    }

    bool Markup()
    {
        if (At("<!--")) {
            I += 4;
            if (!SkipPast("-->"))
                return false;
        } else if (At("<![CDATA[")) {
            if (Open.isEmpty() || !SkipPast("]]>"))
                return false;
        } else if (At("<!DOCTYPE")) {
            return DocType();
        } else if (At("<?")) {
            const qsizetype name = I + 2;
            const qsizetype end = NameEnd(name);
            // A PI needs a target, and the target must not be xml in any letter case. A space or
            // "?>" must follow it.
            if (end == name
                || (end - name == 3 && QByteArrayView(P + name, 3).compare("xml", Qt::CaseInsensitive) == 0))
                return false;
            I = end;
            if (!(At("?>") || (I < N && IsSpace(P[I]))) || !SkipPast("?>"))
                return false;
        } else if (At("</")) {
            return EndTag();
        } else {
            return StartTag();
        }
        ItemDone();
        return true;
    }

    bool DocType()
    {
        if (Rooted)
            return false;
        for (I += 9; I < N; ++I) {
            const char c = P[I];
            if (c == '[' || c == '<')
                return false; // an internal subset: left to the parser
            // Quoted identifiers are skipped whole, so a '[' or '>' inside quotes neither rejects
            // nor ends the DOCTYPE.
            if (c == '"' || c == '\'') {
                const qsizetype close = QByteArrayView(P, N).indexOf(c, I + 1);
                if (close < 0)
                    return false;
                I = close;
            } else if (c == '>') {
                ++I;
                return true;
            }
        }
        return false;
    }

    bool StartTag()
    {
        const qsizetype begin = I;
        const qsizetype name = I + 1;
        I = NameEnd(name);
        if (I == name)
            return false;
        if (Open.isEmpty()) {
            if (Rooted)
                return false;
            Rooted = true;
        }
        if (AtCutLevel() && RunBegin < 0)
            RunBegin = begin;
        for (;;) {
            // An attribute must come after a blank, so <a b='1'c='2'> fails at c.
            const bool spaced = I < N && IsSpace(P[I]);
            SkipSpace();
            if (I >= N)
                return false;
            if (P[I] == '>') {
                ++I;
                // The name's offset is kept so that EndTag can measure and compare it again.
                Open.append(quint32(name));
                return true;
            }
            if (P[I] == '/') {
                if (I + 1 >= N || P[I + 1] != '>')
                    return false;
                I += 2;
                ItemDone();
                return true;
            }
            if (!spaced || !Attribute())
                return false;
        }
    }

    bool Attribute()
    {
        const qsizetype end = NameEnd(I);
        if (end == I)
            return false;
        I = end;
        SkipSpace();
        if (I >= N || P[I] != '=')
            return false;
        ++I;
        SkipSpace();
        if (I >= N || (P[I] != '"' && P[I] != '\''))
            return false;
        const qsizetype close = QByteArrayView(P, N).indexOf(P[I], I + 1);
        if (close < 0 || QByteArrayView(P + I, close - I).contains('<'))
            return false;
        I = close + 1;
        return true;
    }

    bool EndTag()
    {
        const qsizetype name = I + 2;
        const qsizetype end = NameEnd(name);
        if (end == name || Open.isEmpty())
            return false;
        const qsizetype open = Open.last();
        // The name must match the innermost open name in bytes and in length, so <ab></a> fails.
        if (NameEnd(open) - open != end - name || std::memcmp(P + open, P + name, size_t(end - name)) != 0)
            return false;
        I = end;
        SkipSpace();
        if (I >= N || P[I] != '>')
            return false;
        ++I;
        // The holding element's run is closed before the pop. After the pop, ItemDone extends a
        // run if the element just ended was at the cut level.
        if (AtCutLevel())
            CloseRun(); // the element holding the run ends
        Open.removeLast();
        ItemDone();
        return true;
    }
};

} // namespace

QVector<TXmlDeepRun> FindDeepRuns(QByteArrayView xml, int depth)
{
    TNestingScan scan(xml, depth);
    if (!scan.Run())
        return {};
    return scan.Runs;
}
