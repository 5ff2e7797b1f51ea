/*
 * Text rules that turn column values into a file name, an extension and a sub-folder path below
 * the export folder. Each result is built by removing or replacing characters. A result made only
 * of dots is rewritten so that it cannot name the folder itself or its parent.
 */
#include "lob/ULobExportNaming.h"

#include "platform/Exceptions.h"

#include <QStringList>

namespace lobexport {

namespace {

bool OnlyDots(const QString &s)
{
    // An empty string is not "only dots", so ExportFileName treats an empty result on its own.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c != u'.')
            return false;
    return true;
}

QString DotsToUnderscores(QString s)
{
    s.replace(u'.', u'_');
    return s;
}

}

QString CleanFileName(const QString &name)
{
    QString s = name;
    s.remove(u'\n');
    s.remove(u'\r');
    s.remove(u'"');
    // Both separators become "_", so a name taken from a column never adds a folder level.
    for (QChar c : {u'?', u':', u'\\', u'/'})
        s.replace(c, u'_');
    // NUL cannot be part of a file name anywhere.
    s.replace(QChar(0), u'_');
    return s;
}

QString StripLeadingDot(const QString &ext)
{
    return ext.startsWith(u'.') ? ext.mid(1) : ext;
}

QString CleanExtension(const QString &ext)
{
    QString s = ext;
    s.remove(u'\\');
    s.replace(u'/', u'.');
    // The rest as in the name.
    return CleanFileName(s);
}

QString ExportFileName(const QString &name, const QString &ext)
{
    const QString cleanExt = CleanExtension(ext);
    const QString file = cleanExt.isEmpty() ? CleanFileName(name) : CleanFileName(name) + u'.' + cleanExt;
    // Empty, "." or "..": the folder itself or its parent.
    if (file.isEmpty())
        return QStringLiteral("_");
    // For example, name ".." with an empty extension gives "__", and name "a" with extension "b"
    // gives "a.b".
    return OnlyDots(file) ? DotsToUnderscores(file) : file;
}

QString NumberedSubFolderName(qint64 serialNo, qint64 subCount)
{
    if (subCount <= 0)
        throw Exception(QStringLiteral("SubCount is %1: a numbered sub-folder must hold at least 1 file; "
                                       "set SubCount to 1 or more in the task.")
                            .arg(subCount));
    // Integer division picks the block: serialNo 150 and subCount 100 give (149/100)*100 = 100, so
    // "101-200"; serialNo 100 gives 0, so "1-100".
    const qint64 s = ((serialNo - 1) / subCount) * subCount;
    return QStringLiteral("%1-%2").arg(s + 1).arg(s + subCount);
}

QString CleanSubFolderPath(const QString &value)
{
    QString v = value;
    v.replace(u'/', u'_');
    v.remove(u'\n');
    v.remove(u'\r');
    v.replace(QChar(0), u'_');
    QStringList out;
    // "/" was already turned into "_", so only "\" splits; for example "\a\\b." gives the pieces
    // "a" and "b.", joined as "a/b.".
    for (QString piece : v.split(u'\\', Qt::SkipEmptyParts)) {
        piece.replace(u':', u'_');
        if (OnlyDots(piece))
            piece = DotsToUnderscores(piece);
        out << piece;
    }
    return out.join(u'/');
}

}
