/*
 * Treats each line as name=value split at the first "=". StringsIndexOfName does the
 * case-insensitive, first-match lookup that StringsValue and SetStringsValue build on, and
 * SplitTextLines turns raw text into such a list.
 */
#include "platform/UStrings.h"

QString StringsName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString StringsValueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

int StringsIndexOfName(const QStringList &lines, const QString &name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        // A line without "=" never matches, even an empty name, while "=a" has an empty name and
        // matches "".
        if (eq >= 0 && QStringView(lines.at(i)).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString StringsValue(const QStringList &lines, const QString &name)
{
    const int i = StringsIndexOfName(lines, name);
    return i < 0 ? QString() : StringsValueOf(lines.at(i));
}

void SetStringsValue(QStringList &lines, const QString &name, const QString &value)
{
    const int i = StringsIndexOfName(lines, name);
    // An empty value removes only the first matching line; later lines with the same name stay.
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
}

QStringList StringsNames(const QStringList &lines)
{
    QStringList names;
    for (const QString &l : lines)
        names.append(StringsName(l));
    return names;
}

QStringList SplitTextLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start).toString());
            // CR LF counts as one break, so "a\r\nb" gives "a" and "b", not an empty line between
            // them.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A trailing break leaves start equal to n, so "a\n\n" gives "a" and "" and no third line.
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}
