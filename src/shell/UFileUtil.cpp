#include "shell/UFileUtil.h"
#include "platform/Exceptions.h"
#include "platform/UCp1252.h"
#include "platform/UStrings.h"
#include "platform/UText.h"
#include "platform/UWholeFileWriter.h"
#include "shell/UStringUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
QString fileError(const QString &action, const QString &fileName, const QString &reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(action, QDir::toNativeSeparators(fileName), reason);
}

// The extension as the path routines see it: from the last "." of the last
// path element, "" when there is none.
QString extractFileExt(const QString &fileName)
{
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot) : QString();
}

QByteArray readWholeFile(const QString &fileName)
{
    // A pipe or a device would keep the program waiting for data that may never come.
    if (const QFileInfo info(fileName); info.exists() && !info.isFile() && !info.isDir())
        throw EInOutError(
            fileError(QStringLiteral("Cannot open file"), fileName, QStringLiteral("it is not a regular file")));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(fileError(QStringLiteral("Cannot open file"), fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(fileError(QStringLiteral("Cannot read file"), fileName, f.errorString()));
    return bytes;
}
}

void SaveTextToFile(const QString &text, const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    TWholeFileWriter writer(fileName, TSaveRules::OwnFile());
    try {
        writer.Open();
    } catch (const EInOutError &) {
        throw EInOutError(fileError(QStringLiteral("Cannot create file"), fileName, writer.FailureReason()));
    }
    try {
        writer.Write(text.toLocal8Bit() + "\r\n");
        writer.Commit();
    } catch (const EInOutError &) {
        throw EInOutError(fileError(QStringLiteral("Cannot write file"), fileName, writer.FailureReason()));
    }
}

void SaveWholeFile(const QString &fileName, const QByteArray &bytes)
{
    // The user's own file: saved where a link at the name points.
    const QString reason = TWholeFileWriter::TrySave(fileName, bytes, TSaveRules::OwnFile());
    if (!reason.isEmpty())
        throw EInOutError(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

QString TryCreateFile(const QString &fileName)
{
    try {
        SaveTextToFile(QString(), fileName);
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

QString WithCrLfLineEnds(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QString &line : SplitTextLines(text)) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

namespace {
// valid (when given) tells whether the bytes were text in the encoding taken.
QString decodeTextFile(const QByteArray &bytes, bool *valid)
{
    QString text;
    if (const std::optional<TByteOrderMark> mark = ByteOrderMarkOf(bytes)) {
        text = DecodeAfterMark(bytes, *mark, valid);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        // Without a mark: UTF-8 when valid, else a Windows editor's code page,
        // so no byte becomes a replacement character. As a value's text such
        // a file is refused (valid false): its bytes would not be kept.
        const bool utf8 = IsValidUtf8Text(bytes);
        text = utf8 ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
        if (valid)
            *valid = utf8;
    }
    return WithCrLfLineEnds(text);
}
} // namespace

QString LoadTextFromFile(const QString &fileName)
{
    return decodeTextFile(readWholeFile(fileName), nullptr);
}

QString LoadValidTextFromFile(const QString &fileName)
{
    bool valid = false;
    const QString text = decodeTextFile(readWholeFile(fileName), &valid);
    if (!valid)
        throw EInOutError(fileError(QStringLiteral("Cannot load file"), fileName,
                                    QStringLiteral("it is not valid text (UTF-8, or the encoding its byte-order mark "
                                                   "names); loaded as text its bytes would be changed")));
    return text;
}

namespace {
constexpr qint64 kScriptPiece = 1 << 20;

// Line ends in text: CR LF, a lone CR and a lone LF each count once;
// lastCr carries a CR at the end of the text before over to the next.
qsizetype countLineEnds(QStringView text, bool &lastCr)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (c == u'\n' && !lastCr)
            ++count;
        else if (c == u'\r')
            ++count;
        lastCr = c == u'\r';
    }
    return count;
}

void refuseUnreadable(const QFile &file, const QString &fileName)
{
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(fileError(QStringLiteral("Cannot read file"), fileName, file.errorString()));
}
} // namespace

TScriptFileReader::TScriptFileReader(const QString &fileName) : m_fileName(fileName)
{
    // A pipe or a device would keep the program waiting for data that may never come.
    if (const QFileInfo info(fileName); info.exists() && !info.isFile() && !info.isDir())
        throw EInOutError(
            fileError(QStringLiteral("Cannot open file"), fileName, QStringLiteral("it is not a regular file")));
    m_file = std::make_unique<QFile>(fileName);
    if (!m_file->open(QIODevice::ReadOnly))
        throw EInOutError(fileError(QStringLiteral("Cannot open file"), fileName, m_file->errorString()));
}

TScriptFileReader::~TScriptFileReader() = default;

QString TScriptFileReader::decodeNext()
{
    if (!m_started) {
        m_started = true;
        const QByteArray head = m_file->peek(4);
        refuseUnreadable(*m_file, m_fileName);
        const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(head);
        if (marked == QStringConverter::Utf8) {
            m_file->skip(3);
        } else if (marked) {
            // UTF-16 and UTF-32 scripts are decoded whole, and must be valid throughout.
            m_wide = true;
            m_done = true;
            const QByteArray bytes = m_file->readAll();
            refuseUnreadable(*m_file, m_fileName);
            bool valid = false;
            const QString text = DecodeAfterMark(bytes, *ByteOrderMarkOf(head), &valid);
            if (!valid)
                throw EInOutError(
                    QStringLiteral("The file \"%1\" is not valid %2 text; save it as UTF-8 or with a byte-order mark")
                        .arg(QDir::toNativeSeparators(m_fileName),
                             QString::fromLatin1(QStringConverter::nameForEncoding(*marked))));
            return text;
        }
    }
    if (m_done)
        return QString();
    QByteArray bytes = m_carry + m_file->read(kScriptPiece);
    refuseUnreadable(*m_file, m_fileName);
    m_done = m_file->atEnd();
    const qsizetype whole = m_done ? bytes.size() : WholeUtf8Prefix(bytes);
    m_carry = bytes.mid(whole);
    bytes.truncate(whole);
    return ScriptTextOf(bytes);
}

void TScriptFileReader::refuseNul(const QString &piece, bool wide)
{
    // The database clients end a statement's text at a NUL: the script would
    // run only up to it.
    const qsizetype nul = piece.indexOf(QChar(0));
    if (nul < 0) {
        m_line += countLineEnds(piece, m_lastCr);
        return;
    }
    const qsizetype line = m_line + countLineEnds(QStringView(piece).left(nul), m_lastCr);
    throw EInOutError(
        QStringLiteral("The script \"%1\" holds a NUL %2 at line %3")
            .arg(QDir::toNativeSeparators(m_fileName), wide ? QStringLiteral("character") : QStringLiteral("byte"))
            .arg(line));
}

QString TScriptFileReader::ReadPiece()
{
    for (;;) {
        const bool ended = m_done;
        const QString piece = decodeNext();
        refuseNul(piece, m_wide);
        if (!piece.isEmpty() || ended || m_done)
            return piece;
    }
}

QString LoadScriptFromFile(const QString &fileName)
{
    TScriptFileReader reader(fileName);
    QString text;
    for (QString piece = reader.ReadPiece(); !piece.isEmpty(); piece = reader.ReadPiece())
        text += piece;
    return text;
}

qint32 GetFileSizeByName(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(fileError(QStringLiteral("Cannot open file"), fileName, f.errorString()));
    return qint32(quint32(quint64(f.size()) & 0xFFFFFFFFu));
}

QString RemoveFileExt(const QString &fileName)
{
    const QString ext = extractFileExt(fileName);
    if (ext.isEmpty())
        return fileName;
    QString out = fileName;
    out.remove(out.indexOf(ext), ext.size());
    return out;
}

QString GetFileBaseName(const QString &path)
{
    return RemoveFileExt(QFileInfo(path).fileName());
}

QString StripLeadingDot(const QString &ext)
{
    return ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
}

void CreateFolderPath(const QString &path)
{
    // Both separators split, so a path written either way builds the same folders.
    QString p = TrimControl(path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList pieces;
    SplitText(p, QStringLiteral("/"), pieces);
    QString prefix = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        prefix += (prefix.isEmpty() || prefix.endsWith(QLatin1Char('/'))) ? piece : QLatin1Char('/') + piece;
        if (!QFileInfo::exists(prefix))
            QDir().mkdir(prefix);
    }
}
