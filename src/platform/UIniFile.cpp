/*
 * Reads and writes INI files by loading the whole file into raw lines on every call and, for
 * writes, saving the whole list back, so lines a call does not touch keep their bytes and
 * encoding. parseLine classifies each decoded line, and findSection and findKey locate the first
 * match by case-insensitive name. Readers fall back to defaults when the file, section or key is
 * missing. Writers check names, move a Windows-1252 file to UTF-8 when needed, edit the line list
 * and save through TWholeFileWriter; failures throw EIniFileException. Nothing is cached between
 * calls.
 */
#include "platform/UIniFile.h"
#include "platform/UCp1252.h"
#include "platform/UStrings.h"
#include "platform/UText.h"
#include "platform/UWholeFileWriter.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The file as raw lines in its own encoding, so lines we do not touch are
// written back exactly as they were read. A file without a byte-order mark
// is UTF-8 when it is valid UTF-8 and otherwise Windows-1252, the code page
// of files saved by Windows editors: no byte is ever read as U+FFFD.
struct IniDoc {
    // Set by loadDoc from the byte-order mark or the content; saveDoc writes the same mark back.
    enum Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Cp1252 };
    Encoding encoding = Utf8;
    // Lines hold no line ends; saveDoc adds CR LF after each one, so a file whose last line had
    // none gains one.
    QList<QByteArray> lines;

    QString decode(const QByteArray &raw) const
    {
        switch (encoding) {
        case Utf16LE:
        case Utf16BE: {
            // A trailing odd byte is dropped by the halving; surrogate pairs pass through as two
            // units.
            QString out(raw.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < out.size(); ++i) {
                // In little-endian order the low byte comes first: bytes 41 00 give lo 0x41, hi 0,
                // so 'A'.
                const auto lo = uchar(raw.at(2 * i + (encoding == Utf16LE ? 0 : 1)));
                const auto hi = uchar(raw.at(2 * i + (encoding == Utf16LE ? 1 : 0)));
                out[i] = QChar(char16_t(lo | (hi << 8)));
            }
            return out;
        }
        case Cp1252: return DecodeCp1252(raw);
        case Utf8:
        case Utf8Bom: break;
        }
        return QString::fromUtf8(raw);
    }

    // False when the text has a character the encoding cannot hold.
    bool tryEncode(const QString &text, QByteArray &out) const
    {
        switch (encoding) {
        case Utf16LE:
        case Utf16BE:
            out.clear();
            // UTF-16 holds every QChar, so this branch cannot fail.
            out.reserve(text.size() * 2);
            for (QChar c : text) {
                const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
                out.append(encoding == Utf16LE ? lo : hi);
                out.append(encoding == Utf16LE ? hi : lo);
            }
            return true;
        case Cp1252: return TryEncodeCp1252(text, out);
        case Utf8:
        case Utf8Bom: break;
        }
        out = text.toUtf8();
        return true;
    }

    // The failure is ignored because callers pass text already checked by makeRoomFor, text
    // decoded from the same file, or line ends.
    QByteArray encode(const QString &text) const
    {
        QByteArray out;
        tryEncode(text, out);
        return out;
    }

    // A Windows-1252 file that is to hold a character beyond its code page
    // becomes UTF-8 as a whole, rather than lose the character.
    void makeRoomFor(const QString &text)
    {
        // Only Cp1252 can fail, so only such a file is converted.
        QByteArray probe;
        if (tryEncode(text, probe))
            return;
        // Every line is re-encoded so the file is uniformly UTF-8; no byte-order mark is added, as
        // the encoding becomes Utf8, not Utf8Bom.
        for (QByteArray &line : lines)
            line = decode(line).toUtf8();
        encoding = Utf8;
    }
};

enum class LineKind { Other, Section, Comment, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;  // section name or key
    QString value; // key value, trimmed
};

ParsedLine parseLine(const QString &text)
{
    ParsedLine p;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        p.kind = LineKind::Section;
        int end = t.indexOf(QLatin1Char(']'));
        // The name runs up to the first ']' and is trimmed; without one it takes the rest: "[
        // Export" gives "Export".
        p.name = (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
    } else if (t.startsWith(QLatin1Char(';'))) {
        p.kind = LineKind::Comment;
    } else {
        const int eq = t.indexOf(QLatin1Char('='));
        // eq > 0 needs a name before '=', so "=x" is Other; "a=b=c" gives name "a" and value
        // "b=c".
        if (eq > 0) {
            p.kind = LineKind::Key;
            p.name = t.left(eq).trimmed();
            p.value = t.mid(eq + 1).trimmed();
        }
    }
    return p;
}

bool sameName(const QString &a, const QString &b)
{
    // "[export]" matches "Export".
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void splitRawLines(const QByteArray &bytes, QList<QByteArray> &out)
{
    out.clear();
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        // CR, LF and CR LF each end a line: "a\r\r\nb" gives "a", "", "b".
        if (c == '\r' || c == '\n') {
            out.append(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    // A final unterminated line is kept, but a final line end adds no empty line.
    if (start < n)
        out.append(bytes.mid(start));
}

// Reads the file; false when it does not exist or cannot be read.
bool loadDoc(const QString &fileName, IniDoc &doc)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.encoding = IniDoc::Utf8Bom;
        // The mark is stripped before splitting, so no line carries it.
        splitRawLines(bytes.mid(3), doc.lines);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        doc.encoding = bytes.startsWith("\xFF\xFE") ? IniDoc::Utf16LE : IniDoc::Utf16BE;
        const QByteArray body = bytes.mid(2);
        doc.lines.clear();
        // UTF-16 is split after decoding, because a lone CR or LF byte can be half of an unrelated
        // character.
        for (const QString &t : SplitTextLines(doc.decode(body)))
            doc.lines.append(doc.encode(t));
    } else {
        doc.encoding = IsValidUtf8Text(bytes) ? IniDoc::Utf8 : IniDoc::Cp1252;
        // The raw bytes are kept, so an untouched line is written back byte for byte.
        splitRawLines(bytes, doc.lines);
    }
    return true;
}

// The line range [begin, end) of the first section of that name, begin being
// the header line; false when there is none.
bool findSection(const IniDoc &doc, const QString &section, qsizetype &begin, qsizetype &end)
{
    // Only the first section of a name is found, so a later duplicate is invisible here except to
    // EraseSection's loop.
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        ParsedLine p = parseLine(doc.decode(doc.lines.at(i)));
        if (p.kind == LineKind::Section && sameName(p.name, section)) {
            begin = i;
            end = i + 1;
            // A section runs up to the next header or the end of the file, so its trailing blank
            // and comment lines belong to it.
            while (end < doc.lines.size() && parseLine(doc.decode(doc.lines.at(end))).kind != LineKind::Section)
                ++end;
            return true;
        }
    }
    return false;
}

qsizetype findKey(const IniDoc &doc, qsizetype begin, qsizetype end, const QString &key, ParsedLine *found = nullptr)
{
    // begin + 1 skips the header line.
    for (qsizetype i = begin + 1; i < end; ++i) {
        ParsedLine p = parseLine(doc.decode(doc.lines.at(i)));
        if (p.kind == LineKind::Key && sameName(p.name, key)) {
            if (found)
                *found = p;
            return i;
        }
    }
    return -1;
}

// The key lines of the first section of that name, in file order; none when
// the file or the section is missing.
QList<ParsedLine> sectionKeys(const QString &fileName, const QString &section)
{
    QList<ParsedLine> keys;
    IniDoc doc;
    qsizetype begin, end;
    if (!loadDoc(fileName, doc) || !findSection(doc, section, begin, end))
        return keys;
    // Duplicate keys are all listed, in file order.
    for (qsizetype i = begin + 1; i < end; ++i) {
        ParsedLine p = parseLine(doc.decode(doc.lines.at(i)));
        if (p.kind == LineKind::Key)
            keys.append(p);
    }
    return keys;
}

[[noreturn]] void writeError(const QString &fileName, const QString &reason)
{
    QString text = QStringLiteral("Unable to write to %1").arg(fileName);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    throw EIniFileException(text);
}

void saveDoc(const QString &fileName, const IniDoc &doc, bool ownerOnly)
{
    // Checked before the write, which creates the file.
    const bool isNew = !QFileInfo::exists(fileName);
    QByteArray out;
    if (doc.encoding == IniDoc::Utf8Bom)
        out.append("\xEF\xBB\xBF");
    else if (doc.encoding == IniDoc::Utf16LE)
        out.append("\xFF\xFE");
    else if (doc.encoding == IniDoc::Utf16BE)
        out.append("\xFE\xFF");
    // The line end is encoded in the file's encoding, so UTF-16 files get two bytes per character.
    const QByteArray eol = doc.encode(QStringLiteral("\r\n"));
    for (const QByteArray &line : doc.lines) {
        out.append(line);
        out.append(eol);
    }
    TSaveRules rules = TSaveRules::OwnFile();
    // A new file, or any file when m_ownerOnly is set, gets owner read and write only; otherwise
    // the OwnFile rules stand.
    if (isNew || ownerOnly)
        rules.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (const QString reason = TWholeFileWriter::TrySave(fileName, out, rules); !reason.isEmpty())
        writeError(fileName, reason);
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

void checkNames(const QString &fileName, const QString &section, const QString *key)
{
    // A ']' would end the header early when read back, and an empty name or a line break would not
    // parse as this section.
    if (section.trimmed().isEmpty() || hasLineBreak(section) || section.contains(QLatin1Char(']')))
        writeError(fileName, QStringLiteral("invalid section name \"%1\"").arg(section));
    if (key) {
        const QString k = key->trimmed();
        // These match parseLine: '=' would split the key, and a leading '[' or ';' would read as a
        // header or comment.
        if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
            || k.startsWith(QLatin1Char(';')))
            writeError(fileName, QStringLiteral("invalid key name \"%1\" in section [%2]").arg(*key, section));
    }
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName) {}

TIniFile::~TIniFile() = default;

bool TIniFile::FindValue(const QString &section, const QString &key, QString &value) const
{
    IniDoc doc;
    if (!loadDoc(m_fileName, doc))
        return false;
    qsizetype begin, end;
    if (!findSection(doc, section, begin, end))
        return false;
    ParsedLine p;
    if (findKey(doc, begin, end, key, &p) < 0)
        return false;
    value = p.value;
    return true;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QString value;
    return FindValue(section, key, value) ? value : defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key gives empty text, which fails toInt, so the default is returned.
    QString text = ReadString(section, key, QString());
    bool ok = false;
    int value;
    // "0x1F" and "$1F" both give 31; hex goes through toUInt, so "0xFFFFFFFF" gives -1, and a bare
    // "0x" falls to toInt, fails and gives the default.
    if (text.size() > 2 && text.at(0) == QLatin1Char('0')
        && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X')))
        value = int(text.mid(2).toUInt(&ok, 16));
    else if (text.startsWith(QLatin1Char('$')))
        value = int(text.mid(1).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // "2" reads as true; "yes" is no number and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    checkNames(m_fileName, section, &key);
    if (hasLineBreak(value))
        writeError(m_fileName,
                   QStringLiteral("the value of %1 in section [%2] contains a line break").arg(key, section));
    IniDoc doc;
    // A missing file starts an empty UTF-8 document; an existing file that cannot be read is
    // refused rather than overwritten.
    if (!loadDoc(m_fileName, doc) && QFileInfo::exists(m_fileName))
        writeError(m_fileName, QStringLiteral("the file cannot be read"));
    // Section, key and value are checked together, so the whole file changes encoding at most
    // once.
    doc.makeRoomFor(section + key + value);
    qsizetype begin, end;
    if (findSection(doc, section, begin, end)) {
        ParsedLine p;
        const qsizetype at = findKey(doc, begin, end, key, &p);
        if (at >= 0) {
            // The key keeps its spelling from the file; spaces around '=' are dropped.
            doc.lines[at] = doc.encode(p.name + QLatin1Char('=') + value);
        } else {
            qsizetype insertAt = end;
            // The new key goes before the section's trailing blank lines: in "[A]", "x=1", "",
            // "[B]" it lands after "x=1".
            while (insertAt > begin + 1 && doc.decode(doc.lines.at(insertAt - 1)).trimmed().isEmpty())
                --insertAt;
            doc.lines.insert(insertAt, doc.encode(key.trimmed() + QLatin1Char('=') + value));
        }
    } else {
        // A blank separator is added unless the file is empty or already ends blank.
        if (!doc.lines.isEmpty() && !doc.decode(doc.lines.last()).trimmed().isEmpty())
            doc.lines.append(QByteArray());
        doc.lines.append(doc.encode(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
        doc.lines.append(doc.encode(key.trimmed() + QLatin1Char('=') + value));
    }
    saveDoc(m_fileName, doc, m_ownerOnly);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &section) const
{
    IniDoc doc;
    qsizetype begin, end;
    return loadDoc(m_fileName, doc) && findSection(doc, section, begin, end);
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QString value;
    return FindValue(section, key, value);
}

void TIniFile::ReadSection(const QString &section, QStringList &keys) const
{
    keys.clear();
    for (const ParsedLine &p : sectionKeys(m_fileName, section))
        keys.append(p.name);
}

void TIniFile::ReadSections(QStringList &sections) const
{
    sections.clear();
    IniDoc doc;
    if (!loadDoc(m_fileName, doc))
        return;
    for (const QByteArray &raw : doc.lines) {
        ParsedLine p = parseLine(doc.decode(raw));
        if (p.kind == LineKind::Section)
            sections.append(p.name);
    }
}

void TIniFile::ReadSectionValues(const QString &section, QStringList &lines) const
{
    lines.clear();
    for (const ParsedLine &p : sectionKeys(m_fileName, section))
        lines.append(p.name + QLatin1Char('=') + p.value);
}

void TIniFile::EraseSection(const QString &section)
{
    IniDoc doc;
    if (!loadDoc(m_fileName, doc))
        return;
    qsizetype begin, end;
    bool changed = false;
    while (findSection(doc, section, begin, end)) {
        // Each pass removes the first section of that name, so the loop removes them all.
        doc.lines.remove(begin, end - begin);
        changed = true;
    }
    // Nothing is written when no section matched, so a missing file is never created here.
    if (changed)
        saveDoc(m_fileName, doc, m_ownerOnly);
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    IniDoc doc;
    if (!loadDoc(m_fileName, doc))
        return;
    qsizetype begin, end;
    if (!findSection(doc, section, begin, end))
        return;
    // Only the first matching key in the first such section is removed.
    const qsizetype at = findKey(doc, begin, end, key);
    if (at < 0)
        return;
    doc.lines.removeAt(at);
    saveDoc(m_fileName, doc, m_ownerOnly);
}
