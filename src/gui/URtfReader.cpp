/*
 * Reads RTF bytes into a QTextDocument in one pass. TRtfParser walks the bytes: braces push and
 * pop group state, and control words are dispatched by the group's destination (text, font table,
 * colour table, picture or skipped). Text bytes are buffered, decoded in the current font's code
 * page and inserted with a cached character format at the next control word, brace or paragraph
 * end. Limits on characters and runs set a cut flag that stops the walk, and each kind of skipped
 * content is flagged in a table that ReadRtf turns into messages.
 */
#include "gui/URtfReader.h"

#include "gui/URtfCodePage.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <optional>
#include <vector>

namespace {

// Longer control words are still consumed, but only their first 32 letters are matched.
constexpr int MaxWordLength = 32;
// Digits past the tenth are consumed but ignored, so a long parameter cannot overflow before the
// clamp to the int range.
constexpr int MaxDigits = 10;
// In half-points: 24 gives 12 pt, used when \fs is missing or not positive.
constexpr int DefaultHalfPoints = 24;

// Where a group's text goes; a new group starts in its parent's destination.
enum class TDest { Text, FontTable, ColorTable, Picture, Skip };

// The character formatting of a group; equality and qHash make it the key of the format cache.
struct TCharState {
    int Font = -1;
    int HalfPoints = DefaultHalfPoints;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Color = 0;
    bool operator==(const TCharState &) const = default;
};

size_t qHash(const TCharState &c, size_t seed = 0)
{
    return qHashMulti(seed, c.Font, c.HalfPoints, c.Bold, c.Italic, c.Underline, c.Color);
}

struct TGroup {
    TDest Dest = TDest::Text;
    TCharState Char;
    Qt::Alignment Align = Qt::AlignLeft;
    int Uc = 1;
    // In a skipped group: what its text is named as (a TUnshown), or -1
    // when its text is no content of the document (names, ids, data).
    int TextNames = -1;
    bool InShape = false; // a shape, whose text box alone holds text
    bool operator==(const TGroup &) const = default;
};

// The groups a document has opened, each run of equal ones kept once: any
// depth reads right, and braces that change nothing cost no memory.
struct TSavedGroup {
    TGroup Group;
    // An opening brace with no change in between only raises the count: "{{{" keeps one entry with
    // Count 3, and each closing brace lowers it.
    qsizetype Count = 1;
};

struct TFontEntry {
    QString Name;
    // 0 leaves the code page to the document's, as TextCodePage reads it.
    int CodePage = 0;
};

struct TPicture {
    QByteArray Format; // "PNG", "JPEG" or empty for kinds we do not show
    QByteArray Data;
    // A first hex digit waiting for its second, or -1.
    int Nibble = -1;
    // Goals are in twips and scales in percent; a goal of 0 leaves the image at its own size.
    int WidthGoal = 0;
    int HeightGoal = 0;
    int ScaleX = 100;
    int ScaleY = 100;
};

// Destinations a document holds its own data in (names, ids, alternative
// forms of shown content), whose text is none the view drops.
const QSet<QByteArray> &QuietDestinations()
{
    // A starred destination in this set is skipped without being reported.
    static const QSet<QByteArray> names{"panose",    "falt",        "fname",        "mmathPr",      "pgdsctbl",
                                        "defchp",    "defpap",      "ud",           "nonesttables", "ftnsep",
                                        "ftnsepc",   "aftnsep",     "aftnsepc",     "ftncn",        "aftncn",
                                        "xmlopen",   "xmlclose",    "xmlattrname",  "xmlattrvalue", "datafield",
                                        "fldtype",   "formfield",   "passwordhash", "userprops",    "oldcprops",
                                        "oldpprops", "oldsprops",   "oldtprops",    "listpicture",  "wgrffmtfilter",
                                        "blipuid",   "bkmkend",     "atnid",        "atnauthor",    "atnref",
                                        "atndate",   "atnicn",      "atnparent",    "atntime",      "mhtmltag",
                                        "htmltag",   "pnseclvl",    "keycode",      "background",   "objclass",
                                        "objname",   "objalias",    "objsect",      "objtime",      "result",
                                        "rsid",      "protusertbl", "pgptbl",       "ftnalt",       "followedhyperlink",
                                        "shpinst",   "do"};
    return names;
}

const QSet<QByteArray> &SkippedDestinations()
{
    // These are skipped even without a \* before them.
    static const QSet<QByteArray> names{"stylesheet",   "info",      "header",
                                        "headerl",      "headerr",   "headerf",
                                        "footer",       "footerl",   "footerr",
                                        "footerf",      "footnote",  "nonshppict",
                                        "pntext",       "pntxta",    "pntxtb",
                                        "object",       "objdata",   "filetbl",
                                        "revtbl",       "listtable", "listoverridetable",
                                        "xe",           "tc",        "txe",
                                        "rxe",          "private",   "annotation",
                                        "atnid",        "atnauthor", "comment",
                                        "bkmkstart",    "bkmkend",   "template",
                                        "docvar",       "themedata", "colorschememapping",
                                        "latentstyles", "datastore", "xmlnstbl",
                                        "rsidtbl",      "generator", "fldinst",
                                        "tcn"};
    return names;
}

// Content the document does not take, in the order a user is told of it.
enum class TUnshown { Header, Footnote, Field, Table, Comment, Object, Picture, Bookmark, List, TextBox, Other, Count };

QString UnshownText(TUnshown u)
{
    switch (u) {
    case TUnshown::Header: return QStringLiteral("headers and footers");
    case TUnshown::Footnote: return QStringLiteral("footnotes and endnotes");
    case TUnshown::Field: return QStringLiteral("field codes, such as the targets of links");
    case TUnshown::Table: return QStringLiteral("tables (their cells become text separated by tabs)");
    case TUnshown::Comment: return QStringLiteral("comments");
    case TUnshown::Object: return QStringLiteral("embedded objects");
    case TUnshown::Picture: return QStringLiteral("pictures other than PNG and JPEG");
    case TUnshown::Bookmark: return QStringLiteral("bookmarks");
    case TUnshown::List: return QStringLiteral("list numbers and bullets");
    case TUnshown::TextBox: return QStringLiteral("text boxes");
    case TUnshown::Other: return QStringLiteral("other text the view does not show");
    case TUnshown::Count: break;
    }
    return {};
}

// The skipped destinations that hold content a user would miss.
int UnshownOf(const QByteArray &word)
{
    static const QHash<QByteArray, TUnshown> kinds{
        {"header", TUnshown::Header},      {"headerl", TUnshown::Header},     {"headerr", TUnshown::Header},
        {"headerf", TUnshown::Header},     {"footer", TUnshown::Header},      {"footerl", TUnshown::Header},
        {"footerr", TUnshown::Header},     {"footerf", TUnshown::Header},     {"footnote", TUnshown::Footnote},
        {"fldinst", TUnshown::Field},      {"annotation", TUnshown::Comment}, {"object", TUnshown::Object},
        {"bkmkstart", TUnshown::Bookmark}, {"pntext", TUnshown::List}};
    const auto it = kinds.constFind(word);
    // The kind as an index into the Unshown flags, or -1 for a destination that is not reported by
    // kind.
    return it == kinds.cend() ? -1 : int(*it);
}

// What the text of a destination skipped from dest is named as, or -1.
int TextNamesOf(const QByteArray &word, bool star, TDest dest)
{
    // These five name their text as other text wherever they are skipped from.
    if (word == "xe" || word == "tc" || word == "tcn" || word == "txe" || word == "rxe")
        return int(TUnshown::Other);
    // Unknown destinations in the text: what they hold is not shown.
    if (star && dest == TDest::Text && UnshownOf(word) < 0 && !SkippedDestinations().contains(word)
        && !QuietDestinations().contains(word))
        return int(TUnshown::Other);
    // Starred words any list knows, and unknown ones skipped from a table or picture, name
    // nothing: their text is dropped without a report.
    return -1;
}

bool IsBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Holds all reading state of one document; Run is called once, and Unshown and Cut are read after
// it.
class TRtfParser {
public:
    TRtfParser(const QByteArray &in, QTextDocument *doc, const TRtfLimits &limits)
        : In(in), Doc(doc), Cursor(doc), Limits(limits)
    {
    }

    // Indexed by TUnshown and set while reading; ReadRtf reports each kind that is set.
    bool Unshown[int(TUnshown::Count)] = {};
    bool Cut = false; // the document holds the start of the value only

    void Run()
    {
        // Inside an edit block the cursor does not lay out each insertion.
        Cursor.beginEditBlock();
        // Stops as soon as a limit sets Cut, leaving the rest of the input unread.
        while (Pos < In.size() && !Cut) {
            const char c = In[Pos];
            if (c == '{') {
                ++Pos;
                Push();
            } else if (c == '}') {
                ++Pos;
                Pop();
            } else if (c == '\\') {
                ++Pos;
                ControlWord();
            } else {
                ++Pos;
                // Raw line breaks are not text; only \par and a backslash before a line break end
                // a paragraph.
                if (c != '\r' && c != '\n')
                    TextByte(c);
            }
        }
        // Whatever is pending is inserted, then the last block gets the alignment of the text last
        // written or the outermost group last closed.
        FlushText();
        SetBlockAlign(BlockAlign);
        Cursor.endEditBlock();
    }

private:
    const QByteArray &In;
    qsizetype Pos = 0;
    QTextDocument *Doc;
    QTextCursor Cursor;
    const TRtfLimits Limits;
    qsizetype Chars = 0;                 // characters in the document
    // Counted against TRtfLimits; the paragraph counts restart at each paragraph end.
    qsizetype Runs = 0;                  // its formatted runs, paragraphs and pictures
    qsizetype ParChars = 0, ParRuns = 0; // the same in the paragraph being read
    // Saved parent groups in compressed form; Depth is the true number of open groups.
    std::vector<TSavedGroup> Stack;
    qsizetype Depth = 0;
    TGroup Cur;
    // Set by \* for the next control word only; a brace clears it.
    bool StarPending = false;
    int SkipChars = 0;
    // The document code page, 1252 until \ansi, \mac, \pc, \pca or \ansicpg sets another.
    int CodePage = 1252;
    int DefaultFont = 0;
    QHash<int, TFontEntry> Fonts;
    int TableFont = -1;
    int TableCharset = 0;
    QByteArray TableName;
    QString TableText;
    QList<QColor> Colors;
    // -1 means the component was not given in this colour entry.
    int Red = -1, Green = -1, Blue = -1;
    TPicture Pict;
    int PictureCount = 0;
    // Bytes are always decoded into PendingText before a character is appended, so the text keeps
    // its order.
    QByteArray PendingBytes;
    QString PendingText;
    // The alignment the last block gets at the end of Run.
    Qt::Alignment BlockAlign = Qt::AlignLeft;
    std::optional<Qt::Alignment> MadeAlign; // the alignment the cursor's block has, once set
    // One format object per state: the document finds a format it holds
    // already by its cached hash, not by hashing a new one.
    QHash<TCharState, QTextCharFormat> Formats;

    void Push()
    {
        // Text before the brace is inserted in the format of the group it was written in.
        FlushText();
        SkipChars = 0;
        StarPending = false;
        ++Depth;
        // A group equal to the top entry only raises its count.
        if (!Stack.empty() && Stack.back().Group == Cur)
            ++Stack.back().Count;
        else
            Stack.push_back(TSavedGroup{Cur});
    }

    void Pop()
    {
        FlushText();
        SkipChars = 0;
        StarPending = false;
        if (Stack.empty())
            return; // an unbalanced closing brace is ignored
        const TGroup closing = Cur;
        // Closing the outermost group restores the state from before the document, so its
        // alignment is kept here first.
        if (Depth == 1)
            BlockAlign = closing.Align; // the document's last paragraph keeps its alignment
        --Depth;
        Cur = Stack.back().Group;
        if (--Stack.back().Count == 0)
            Stack.pop_back();
        // A font entry ends at its closing brace when no ';' ended it; this also runs when the
        // whole table closes, where FinishFont finds no entry open and only resets.
        if (closing.Dest == TDest::FontTable && Cur.Dest != TDest::Skip)
            FinishFont();
        // Groups nested in a picture close back into it; the picture is finished only when its own
        // group closes.
        if (closing.Dest == TDest::Picture && Cur.Dest != TDest::Picture && Cur.Dest != TDest::Skip)
            FinishPicture();
    }

    void ControlWord()
    {
        if (Pos >= In.size())
            return;
        const char c = In[Pos];
        if (c == '\'') {
            ++Pos;
            HexByte();
            return;
        }
        if (!IsLetter(c)) {
            ++Pos;
            ControlSymbol(c);
            return;
        }
        QByteArray word;
        // Letters past MaxWordLength are consumed, so a long word does not spill into the text.
        while (Pos < In.size() && IsLetter(In[Pos])) {
            if (word.size() < MaxWordLength)
                word.append(In[Pos]);
            ++Pos;
        }
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        // A '-' is a sign only when a digit follows; otherwise it is left for the text.
        if (Pos < In.size() && In[Pos] == '-' && Pos + 1 < In.size() && IsDigit(In[Pos + 1])) {
            negative = true;
            ++Pos;
        }
        for (int digits = 0; Pos < In.size() && IsDigit(In[Pos]); ++Pos, ++digits) {
            hasParam = true;
            if (digits < MaxDigits)
                value = value * 10 + (In[Pos] - '0');
        }
        // One space after a control word is its delimiter and is dropped.
        if (Pos < In.size() && In[Pos] == ' ')
            ++Pos;
        value = qBound(qint64(-2147483647), negative ? -value : value, qint64(2147483647));
        FlushText(); // the text so far keeps the formatting it was written in
        if (SkipChars > 0) {
            --SkipChars;
            return;
        }
        Word(word, hasParam, int(value));
    }

    void ControlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        // Escaped braces and backslashes are literal text bytes.
        case '}': TextByte(c); break;
        case '~': TextChar(QChar(0x00A0)); break;
        case '_': TextChar(QChar(0x2011)); break;
        // Marks the next control word as an optional destination.
        case '*': StarPending = true; break;
        case '\r':
        // A backslash before a line break is a paragraph end.
        case '\n': Word("par", false, 0); break;
        default: break; // \- (optional hyphen), \| and \: show nothing
        }
    }

    void HexByte()
    {
        const int hi = Pos < In.size() ? HexValue(In[Pos]) : -1;
        const int lo = Pos + 1 < In.size() ? HexValue(In[Pos + 1]) : -1;
        if (hi < 0 || lo < 0) {
            // With \'4z, hi is 4 and lo is -1, so the 4 is dropped and z is read as text; with
            // \'zz nothing after the escape is dropped.
            Pos += hi < 0 ? 0 : 1; // a lone hex digit is dropped with the escape
            return;
        }
        Pos += 2;
        // Two hex digits make one byte: \'e9 gives 0xE9, decoded later in the current code page.
        TextByte(char(hi * 16 + lo));
    }

    void TextByte(char c)
    {
        if (SkipChars > 0) {
            --SkipChars;
            return;
        }
        switch (Cur.Dest) {
        case TDest::Text:
            PendingBytes.append(c);
            CheckChars();
            break;
        case TDest::FontTable:
            // ';' ends a font entry; other bytes build its name.
            if (c == ';')
                FinishFont();
            else
                TableName.append(c);
            break;
        case TDest::ColorTable:
            // Only ';' matters in the colour table: it ends an entry, and other bytes are ignored.
            if (c == ';')
                FinishColor();
            break;
        case TDest::Picture: PictureNibble(c); break;
        case TDest::Skip: SkippedText(char16_t(uchar(c))); break;
        }
    }

    void SkippedText(char16_t c)
    {
        // Whitespace alone in a skipped group is not reported.
        if (Cur.TextNames >= 0 && !IsBlank(c))
            Unshown[Cur.TextNames] = true;
    }

    void TextChar(QChar ch)
    {
        // A character in a skipped group is reported before the skip count is looked at.
        if (Cur.Dest == TDest::Skip && SkipChars == 0)
            SkippedText(ch.unicode());
        if (Cur.Dest != TDest::Text)
            return;
        if (SkipChars > 0) {
            --SkipChars;
            return;
        }
        // Bytes before this character are decoded first so the order is kept.
        FlushBytes();
        PendingText.append(ch);
        CheckChars();
    }

    // A negative limit means no limit; reaching a limit exactly is allowed.
    static bool Over(qsizetype count, qsizetype limit) { return limit >= 0 && count > limit; }

    void CheckChars()
    {
        const qsizetype pending = PendingBytes.size() + PendingText.size();
        // Pending text is counted before insertion, and what is pending is still inserted by Run's
        // last FlushText.
        if (Over(Chars + pending, Limits.MaxChars) || Over(ParChars + pending, Limits.MaxParagraphChars))
            Cut = true;
    }

    void Added(qsizetype chars, bool paragraphEnds = false)
    {
        Chars += chars;
        ++Runs;
        // A paragraph end restarts the paragraph counts.
        ParChars = paragraphEnds ? 0 : ParChars + chars;
        ParRuns = paragraphEnds ? 0 : ParRuns + 1;
        if (Over(Chars, Limits.MaxChars) || Over(Runs, Limits.MaxRuns) || Over(ParChars, Limits.MaxParagraphChars)
            || Over(ParRuns, Limits.MaxParagraphRuns))
            Cut = true;
    }

    void PictureNibble(char c)
    {
        // Whitespace and other non-hex bytes between digits are ignored; "8" then "9" give the
        // byte 0x89.
        const int v = HexValue(c);
        if (v < 0)
            return;
        if (Pict.Nibble < 0) {
            Pict.Nibble = v;
        } else {
            Pict.Data.append(char(Pict.Nibble * 16 + v));
            Pict.Nibble = -1;
        }
    }

    int TextCodePage() const
    {
        // The group's font, else the default font, else the document code page; Fonts.value gives
        // an entry with code page 0 for an unknown font.
        const int font = Cur.Char.Font >= 0 ? Cur.Char.Font : DefaultFont;
        const int cp = Fonts.value(font).CodePage;
        return cp > 0 ? cp : CodePage;
    }

    void FlushBytes()
    {
        if (PendingBytes.isEmpty())
            return;
        PendingText.append(DecodeCodePage(PendingBytes, TextCodePage()));
        PendingBytes.clear();
    }

    void FlushText()
    {
        FlushBytes();
        if (PendingText.isEmpty())
            return;
        // Each flush is a new formatted run counted against the limits.
        Cursor.insertText(PendingText, CharFormat());
        Added(PendingText.size());
        PendingText.clear();
        // The last written text decides the alignment the final block gets.
        BlockAlign = Cur.Align;
    }

    void SetDefaultFont(int font)
    {
        DefaultFont = font;
        // Cached formats of groups with no font of their own used the old default font's family.
        Formats.clear();
    }

    void SetBlockAlign(Qt::Alignment align)
    {
        // Skips setBlockFormat when the block already has this alignment; the first call always
        // sets it, since MadeAlign starts empty.
        if (MadeAlign != align)
            Cursor.setBlockFormat(BlockFormat(align));
        MadeAlign = align;
    }

    QTextCharFormat CharFormat()
    {
        // A state seen before reuses the same format object.
        if (const auto it = Formats.constFind(Cur.Char); it != Formats.cend())
            return *it;
        return Formats.insert(Cur.Char, NewCharFormat()).value();
    }

    QTextCharFormat NewCharFormat() const
    {
        QTextCharFormat f;
        const QString family = Fonts.value(Cur.Char.Font >= 0 ? Cur.Char.Font : DefaultFont).Name;
        if (!family.isEmpty())
            f.setFontFamilies(QStringList{family});
        // \fs21 gives 10.5 pt.
        f.setFontPointSize(Cur.Char.HalfPoints / 2.0);
        f.setFontWeight(Cur.Char.Bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(Cur.Char.Italic);
        f.setFontUnderline(Cur.Char.Underline);
        // Index 0 and entries without components keep the default text colour; an index beyond the
        // table is ignored.
        if (Cur.Char.Color > 0 && Cur.Char.Color < Colors.size() && Colors[Cur.Char.Color].isValid())
            f.setForeground(Colors[Cur.Char.Color]);
        return f;
    }

    static QTextBlockFormat BlockFormat(Qt::Alignment align)
    {
        QTextBlockFormat f;
        f.setAlignment(align);
        return f;
    }

    void FinishFont()
    {
        if (TableFont >= 0) {
            const QString name = (TableText + DecodeCodePage(TableName, CodePage)).trimmed();
            // An empty name does not replace an entry already read for that number, but it still
            // creates one so its charset applies.
            if (!name.isEmpty() || !Fonts.contains(TableFont))
                Fonts.insert(TableFont, TFontEntry{name, CodePageOfCharset(TableCharset)});
            // Cached formats may carry this font's family.
            Formats.clear();
        }
        TableFont = -1;
        TableCharset = 0;
        TableName.clear();
        TableText.clear();
    }

    void FinishColor()
    {
        // Missing components count as 0, so \red255; gives pure red; an entry with none, such as a
        // lone ';', is an invalid colour and leaves text in its default colour.
        Colors.append(Red < 0 && Green < 0 && Blue < 0 ? QColor()
                                                       : QColor(qMax(Red, 0), qMax(Green, 0), qMax(Blue, 0)));
        Formats.clear();
        Red = Green = Blue = -1;
    }

    void FinishPicture()
    {
        // The data is taken out and Pict reset, so a later picture starts empty.
        TPicture pict = std::move(Pict);
        Pict = TPicture();
        QImage image;
        // Kinds other than PNG and JPEG, and data Qt cannot decode, are reported as unshown
        // pictures.
        if (pict.Format.isEmpty() || !image.loadFromData(pict.Data, pict.Format.constData())) {
            Unshown[int(TUnshown::Picture)] = true;
            return;
        }
        // Each picture gets its own resource name: rtfpicture:1, rtfpicture:2 and so on.
        const QUrl name(QStringLiteral("rtfpicture:%1").arg(++PictureCount));
        Doc->addResource(QTextDocument::ImageResource, name, image);
        QTextImageFormat f;
        f.setName(name.toString());
        if (pict.WidthGoal > 0)
            f.setWidth(pict.WidthGoal * pict.ScaleX / 100.0 / 15.0); // twips to pixels at 96 dpi
        if (pict.HeightGoal > 0)
            f.setHeight(pict.HeightGoal * pict.ScaleY / 100.0 / 15.0);
        Cursor.insertImage(f);
        // A picture counts as one character and one run.
        Added(1);
    }

    void Binary(int length)
    {
        // A negative or too large length is clamped to what is left of the input.
        const qsizetype n = qBound(qsizetype(0), qsizetype(length), In.size() - Pos);
        if (Cur.Dest == TDest::Picture)
            Pict.Data.append(In.constData() + Pos, n);
        // Outside a picture the bytes are passed over without being read.
        Pos += n;
    }

    void Word(const QByteArray &w, bool hasParam, int p)
    {
        // \* applies to this word only.
        const bool star = StarPending;
        StarPending = false;
        if (w == "bin") { // binary bytes are never read as RTF, skipped or not
            Binary(p);
            return;
        }
        if (Cur.Dest == TDest::Skip) {
            // A shape's words are its own but for its text box.
            if (Cur.InShape && (w == "shptxt" || w == "dptxbxtext"))
                Cur.TextNames = int(TUnshown::TextBox);
            else if (w == "u") // what a skipped \uN stands for is text too
                TextChar(QChar(char16_t(p < 0 ? p + 65536 : qMin(p, 65535))));
            // Every other word in a skipped group is ignored, including ones that would open
            // destinations.
            return;
        }
        // A starred word enters the skipped state unless it is a picture word, so \*\shppict keeps
        // its picture while \nonshppict, in the list, is dropped.
        if (SkippedDestinations().contains(w) || (star && w != "shppict" && w != "pict")) {
            if (const int u = UnshownOf(w); u >= 0)
                Unshown[u] = true;
            // Set on the group entering Skip, so its parent's values come back at its closing
            // brace.
            Cur.TextNames = TextNamesOf(w, star, Cur.Dest);
            // shpinst and do start a shape, inside which only text box words name text.
            Cur.InShape = w == "shpinst" || w == "do";
            Cur.Dest = TDest::Skip;
            return;
        }
        // Tables are only reported; their rows are still read as text.
        if (w == "trowd" || w == "intbl")
            Unshown[int(TUnshown::Table)] = true;
        switch (Cur.Dest) {
        case TDest::FontTable: FontTableWord(w, p); return;
        case TDest::ColorTable: ColorTableWord(w, p); return;
        case TDest::Picture: PictureWord(w, p); return;
        default: break;
        }
        // Document words are tried first, then character words, then paragraph words.
        if (!DocumentWord(w, hasParam, p) && !CharWord(w, hasParam, p))
            ParagraphWord(w, p);
    }

    void FontTableWord(const QByteArray &w, int p)
    {
        if (w == "f") {
            // A new \f with no ';' before it closes the previous entry if it has a name.
            if (TableFont >= 0 && !TableName.isEmpty())
                FinishFont();
            TableFont = p;
        } else if (w == "fcharset") {
            TableCharset = p;
        } else if (w == "u") { // a font name outside the code page
            // The bytes so far are decoded before the character so the name keeps its order; the
            // fallback characters after it are then skipped.
            TableText += DecodeCodePage(TableName, CodePage) + QChar(char16_t(p < 0 ? p + 65536 : qMin(p, 65535)));
            TableName.clear();
            SkipChars = Cur.Uc;
        }
    }

    void ColorTableWord(const QByteArray &w, int p)
    {
        // Components are clamped to 0..255.
        const int v = qBound(0, p, 255);
        if (w == "red")
            Red = v;
        else if (w == "green")
            Green = v;
        else if (w == "blue")
            Blue = v;
    }

    void PictureWord(const QByteArray &w, int p)
    {
        // Only PNG and JPEG are kept; other blip kinds and the metafile and bitmap words clear the
        // format, so the picture is reported as unshown. Goals and scales are clamped.
        if (w == "pngblip")
            Pict.Format = "PNG";
        else if (w == "jpegblip")
            Pict.Format = "JPEG";
        else if (w.endsWith("blip") || w == "wmetafile" || w == "dibitmap" || w == "wbitmap" || w == "macpict"
                 || w == "pmmetafile")
            Pict.Format.clear();
        else if (w == "picwgoal")
            Pict.WidthGoal = qBound(0, p, 31680 * 15);
        else if (w == "pichgoal")
            Pict.HeightGoal = qBound(0, p, 31680 * 15);
        else if (w == "picscalex")
            Pict.ScaleX = qBound(1, p, 1000);
        else if (w == "picscaley")
            Pict.ScaleY = qBound(1, p, 1000);
    }

    // Returns false for words it does not know, which passes them on to CharWord.
    bool DocumentWord(const QByteArray &w, bool hasParam, int p)
    {
        if (w == "ansi")
            CodePage = 1252;
        else if (w == "mac")
            CodePage = 10000;
        else if (w == "pc")
            CodePage = 437;
        else if (w == "pca")
            CodePage = 850;
        else if (w == "ansicpg" && hasParam && p > 0)
            CodePage = p;
        else if (w == "deff")
            SetDefaultFont(p);
        else if (w == "fonttbl")
            Cur.Dest = TDest::FontTable;
        else if (w == "colortbl")
            Cur.Dest = TDest::ColorTable;
        else if (w == "pict") {
            // A new picture discards any half-read one.
            Pict = TPicture();
            Cur.Dest = TDest::Picture;
        } else if (w == "uc")
            Cur.Uc = qBound(0, p, 16);
        else if (w == "u") {
            TextChar(QChar(char16_t(p < 0 ? p + 65536 : qMin(p, 65535))));
            // Then Uc fallback characters are skipped.
            SkipChars = Cur.Uc;
        } else
            return false;
        return true;
    }

    bool CharWord(const QByteArray &w, bool hasParam, int p)
    {
        // A switch with no parameter or a nonzero one turns on: \b is on, \b0 is off.
        const bool on = !hasParam || p != 0;
        TCharState &c = Cur.Char;
        if (w == "plain")
            c = TCharState();
        else if (w == "f")
            c.Font = p;
        else if (w == "fs")
            c.HalfPoints = p > 0 ? qBound(2, p, 3276) : DefaultHalfPoints;
        else if (w == "b")
            c.Bold = on;
        else if (w == "i")
            c.Italic = on;
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash")
            c.Underline = on;
        else if (w == "ulnone")
            c.Underline = false;
        else if (w == "cf")
            c.Color = p;
        else
            return false;
        return true;
    }

    void ParagraphWord(const QByteArray &w, int)
    {
        static const QHash<QByteArray, char16_t> symbols{
            {"tab", u'\t'},        {"cell", u'\t'},    {"line", 0x2028},    {"emdash", 0x2014},
            {"endash", 0x2013},    {"lquote", 0x2018}, {"rquote", 0x2019},  {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"emspace", 0x2003}, {"enspace", 0x2002}};
        // Table rows and sections become paragraphs, cells are tab-separated.
        if (w == "par" || w == "row" || w == "sect" || w == "page") {
            // Outside running text these words end nothing.
            if (Cur.Dest != TDest::Text)
                return;
            FlushText();
            // The block being ended gets the current alignment, and the new block opens with the
            // same.
            SetBlockAlign(Cur.Align);
            Cursor.insertBlock(BlockFormat(Cur.Align), CharFormat());
            // The paragraph end counts as one character and one run, and it restarts the paragraph
            // counts.
            Added(1, true);
            MadeAlign = Cur.Align;
            BlockAlign = Cur.Align;
        } else if (w == "pard") {
            // \pard resets only the alignment, the one paragraph property kept.
            Cur.Align = Qt::AlignLeft;
        } else if (w == "ql") {
            Cur.Align = Qt::AlignLeft;
        } else if (w == "qc") {
            Cur.Align = Qt::AlignHCenter;
        } else if (w == "qr") {
            Cur.Align = Qt::AlignRight;
        } else if (w == "qj") {
            Cur.Align = Qt::AlignJustify;
        } else if (const auto it = symbols.constFind(w); it != symbols.cend()) {
            // Symbol words become their characters, with \cell a tab like \tab.
            TextChar(QChar(*it));
        }
    }
};

} // namespace

// Returns false only for a null document or input that does not start with {\rtf after blanks; a
// reading cut short still returns true, with *cut set.
bool ReadRtf(const QByteArray &rtf, QTextDocument *doc, QString *error, QStringList *unshown, const TRtfLimits &limits,
             bool *cut)
{
    // Outputs are reset first, so a failure leaves none from an earlier call.
    if (cut)
        *cut = false;
    if (unshown)
        unshown->clear();
    if (!doc)
        return false;
    // The document is cleared even when the input is then refused.
    doc->clear();
    qsizetype start = 0;
    while (start < rtf.size() && (rtf[start] == ' ' || rtf[start] == '\t' || rtf[start] == '\r' || rtf[start] == '\n'))
        ++start;
    // Leading blanks are allowed, and then the text must start with {\rtf.
    if (!rtf.mid(start, 5).startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("The value is not RTF.");
        return false;
    }
    const QByteArray body = rtf.mid(start);
    // Reading is no edit: without the undo record it is several times faster.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // body outlives the parser, which keeps only a reference to it.
    TRtfParser parser(body, doc, limits);
    parser.Run();
    if (cut)
        *cut = parser.Cut;
    // The caller's undo setting comes back unchanged.
    doc->setUndoRedoEnabled(undo);
    // Messages come in TUnshown order, one per kind however often it occurred.
    for (int u = 0; unshown && u < int(TUnshown::Count); ++u)
        if (parser.Unshown[u])
            *unshown << UnshownText(TUnshown(u));
    return true;
}
