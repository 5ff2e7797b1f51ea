/*
 * The constructor collects, for each month, the locale's short spellings, longest first;
 * TranslateMonthNames replaces the first matching spelling of each month by its English
 * abbreviation, and MonthNamesToNumbers then replaces that abbreviation by the month number.
 */
#include "lob/UDateLocaleTranslator.h"

#include <QDate>
#include <algorithm>

TDateLocaleTranslator::TDateLocaleTranslator(const QLocale &locale)
{
    m_englishMonthNames = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                           QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                           QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    for (int month = 1; month <= 12; ++month) {
        // Formatting a date of the month gives the form a full date uses, which can differ from
        // the stand-alone name added below.
        const QString shortName = locale.toString(QDate(2014, month, 1), QStringLiteral("MMM"));
        m_localMonthNames << shortName;
        QStringList spellings;
        for (const QString &name : {shortName, locale.standaloneMonthName(month, QLocale::ShortFormat)}) {
            if (name.isEmpty())
                continue;
            spellings << name;
            if (name.size() > 1 && name.endsWith(u'.'))
                spellings << name.chopped(1);
        }
        spellings.removeDuplicates();
        // Longest first so that "Okt." is replaced whole, before "Okt" could match and leave the
        // full stop behind, which would make the result no number.
        std::stable_sort(spellings.begin(), spellings.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        m_localSpellings << spellings;
    }
}

QString TDateLocaleTranslator::TranslateMonthNames(const QString &text) const
{
    QString out = text;
    for (int month = 0; month < 12; ++month) {
        // Case-insensitive: detection upper-cases the text before it is read.
        for (const QString &spelling : m_localSpellings[month]) {
            const qsizetype at = out.indexOf(spelling, 0, Qt::CaseInsensitive);
            if (at >= 0) {
                out.replace(at, spelling.size(), m_englishMonthNames[month]);
                break;
            }
        }
    }
    return out;
}

QString TDateLocaleTranslator::MonthNamesToNumbers(const QString &text) const
{
    QString out = TranslateMonthNames(text);
    for (int month = 0; month < 12; ++month) {
        // Lower-cased so the English abbreviations, stored in lower case, match whatever case the
        // text had: "MAY" gives "may", then "5".
        out = out.toLower();
        const qsizetype at = out.indexOf(m_englishMonthNames[month]);
        if (at >= 0)
            out.replace(at, m_englishMonthNames[month].size(), QString::number(month + 1));
    }
    return out;
}
