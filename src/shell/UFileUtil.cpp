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

// 1-based line of the position; CR LF, a lone CR and a lone LF each end a line.
qsizetype lineNumberAt(const QString &text, qsizetype pos)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < pos; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n')))
            ++line;
    }
    return line;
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
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*enc, QStringDecoder::Flag::Stateless);
        text = dec.decode(bytes);
        if (valid) {
            // The decoder lets an odd last byte or a lone surrogate pass:
            // encoding the text again must give the bytes after the mark.
            const qsizetype mark = *enc == QStringConverter::Utf8                          ? 3
                : (*enc == QStringConverter::Utf32LE || *enc == QStringConverter::Utf32BE) ? 4
                                                                                           : 2;
            QStringEncoder back(*enc, QStringEncoder::Flag::Stateless);
            *valid =
                !dec.hasError() && text.isValidUtf16() && QByteArray(back(text)) == QByteArrayView(bytes).sliced(mark);
        }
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

QString LoadScriptFromFile(const QString &fileName)
{
    const QByteArray bytes = readWholeFile(fileName);
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    const QStringConverter::Encoding enc = marked.value_or(QStringConverter::Utf8);
    qsizetype mark = 0;
    if (marked)
        mark = enc == QStringConverter::Utf8                                         ? 3
            : (enc == QStringConverter::Utf32LE || enc == QStringConverter::Utf32BE) ? 4
                                                                                     : 2;
    const QByteArrayView body = QByteArrayView(bytes).sliced(mark);
    QStringDecoder dec(enc, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = dec.decode(body);
    // The decoder lets a cut-off last character pass unflagged: encoding the
    // text again must give the file's bytes back, and a lone surrogate is no
    // character.
    QStringEncoder back(enc, QStringEncoder::Flag::Stateless);
    if (dec.hasError() || !text.isValidUtf16() || QByteArray(back(text)) != body)
        throw EInOutError(
            QStringLiteral("The file \"%1\" is not valid %2 text; save it as UTF-8 or with a byte-order mark")
                .arg(QDir::toNativeSeparators(fileName), QString::fromLatin1(QStringConverter::nameForEncoding(enc))));
    // The database clients end a statement's text at a NUL: the script would
    // run only up to it. Refused before anything runs, with its line.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        throw EInOutError(QStringLiteral("The script \"%1\" holds a NUL %2 at line %3")
                              .arg(QDir::toNativeSeparators(fileName),
                                   enc == QStringConverter::Utf8 ? QStringLiteral("byte") : QStringLiteral("character"))
                              .arg(lineNumberAt(text, nul)));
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
