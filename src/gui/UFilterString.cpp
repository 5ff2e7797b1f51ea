/*
 * Turns a Windows-style filter string into Qt dialog filters. It reads the parts two at a time as
 * a caption and its pattern list, and rebuilds each caption's parenthesised text from the
 * patterns.
 */
#include "gui/UFilterString.h"

#include <QRegularExpression>

QStringList QtFilterList(const QString &windowsFilter)
{
    QStringList result;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString caption = parts.at(i).trimmed();
        QStringList patterns;
        const QString patternText = i + 1 < parts.size() ? parts.at(i + 1) : QString();
        for (QString pattern : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            if (!pattern.isEmpty() && !patterns.contains(pattern))
                patterns << pattern;
        }
        // A pair with neither caption nor patterns is dropped. A trailing caption without patterns
        // gets "*", and a blank caption becomes the patterns, e.g. "|*.txt" gives "*.txt (*.txt)".
        if (caption.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        static const QRegularExpression trailingParens(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        caption.remove(trailingParens);
        if (caption.isEmpty())
            caption = patterns.join(QLatin1Char(' '));
        result << caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

QString QtFilterString(const QString &windowsFilter)
{
    return QtFilterList(windowsFilter).join(QStringLiteral(";;"));
}
