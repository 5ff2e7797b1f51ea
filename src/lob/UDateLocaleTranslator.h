#pragma once
// Turns month names in a date text into month numbers. Accepts the locale's
// short month names as well as the English ones.
#include "platform/TObject.h"

#include <QLocale>
#include <QString>
#include <QStringList>

class TDateLocaleTranslator : public TObject {
public:
    // The locale is a parameter so that callers and tests do not depend on the
    // machine's regional settings.
    explicit TDateLocaleTranslator(const QLocale &locale = QLocale());

    // The locale's short month names, January first ("Jan", "Okt.", "janv.").
    const QStringList &LocalMonthNames() const { return m_localMonthNames; }
    // "jan" .. "dec".
    const QStringList &EnglishMonthNames() const { return m_englishMonthNames; }

    // Replaces the first occurrence of each local month name by the English one.
    QString TranslateMonthNames(const QString &text) const;
    // Replaces month names (local or English, any case) by their numbers:
    // "May" -> "5", "Okt" (German) -> "10".
    QString MonthNamesToNumbers(const QString &text) const;

private:
    QStringList m_localMonthNames;
    QStringList m_englishMonthNames;
    // Per month, the spellings tried, longest first: the formatted short name,
    // the stand-alone short name, and both without a trailing full stop.
    QList<QStringList> m_localSpellings;
};
