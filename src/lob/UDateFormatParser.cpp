/*
 * Builds two lookups in the constructor: from a capture group's text to the date field it fills,
 * and from a lower-cased mask to the detector's pattern. Parse finds the mask's pattern, matches
 * the normalised text, splits the pattern into its parenthesised groups (kept for the last pattern
 * used), and reads each capture into the field its group's text names. Missing fields fall back to
 * 1900-01-01 00:00:00, AM and PM adjust the hour, and the result is checked against the calendar
 * and clock before it is returned.
 */
#include "lob/UDateFormatParser.h"

#include "platform/Exceptions.h"

namespace {

const QString kYear4 = QStringLiteral("YEAR_4_REG");
const QString kYear2 = QStringLiteral("YEAR_2_REG");
const QString kMonthD = QStringLiteral("MONTH_D_REG");
const QString kMonthD2 = QStringLiteral("MONTH_D_2_REG");
const QString kMonthW = QStringLiteral("MONTH_W_REG");
const QString kDay = QStringLiteral("DAY_REG");
const QString kDay2 = QStringLiteral("DAY_2_REG");
const QString kHour = QStringLiteral("HOUR_REG");
const QString kMinute = QStringLiteral("MINUTE_REG");
const QString kSecond = QStringLiteral("SECOND_REG");
const QString kF3 = QStringLiteral("F3_REG");
const QString kF6 = QStringLiteral("F6_REG");
const QString kF7 = QStringLiteral("F7_REG");
const QString kF9 = QStringLiteral("F9_REG");

bool ToInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

}

TDateFormatParser::TDateFormatParser(const QLocale &locale)
    : m_detector(std::make_unique<TDateFormatDetector>()), m_translator(std::make_unique<TDateLocaleTranslator>(locale))
{
    // Each text must equal, character for character, the detector's block for the same field,
    // since a group is recognised only by its text. Groups whose text is not listed, such as AP,
    // (GMT) or FD, fill nothing.
    const QList<QPair<QString, QString>> tokens = {
        {QStringLiteral(R"((\d{4}))"), kYear4},
        {QStringLiteral(R"((\d{2}))"), kYear2},
        {QStringLiteral(R"((1[0-2]|0?[0-9]))"), kMonthD},
        {QStringLiteral(R"((1[0-2]|0[0-9]))"), kMonthD2},
        {QStringLiteral(R"(([^\d\s\-\\]*))"), kMonthW},
        {QStringLiteral(R"(([1|2][0-9]|3[0-1]|0?[0-9]))"), kDay},
        {QStringLiteral(R"(([1|2][0-9]|3[0-1]|0[0-9]))"), kDay2},
        {QStringLiteral(R"((2[0-4]|1[0-9]|0?[0-9]))"), kHour},
        {QStringLiteral(R"(([0-5]?[0-9]))"), kMinute},
        {QStringLiteral(R"((0?[0-9]|[1-5][0-9]))"), kSecond},
        {QStringLiteral(R"((\d{3}))"), kF3},
        {QStringLiteral(R"((\d{6}))"), kF6},
        {QStringLiteral(R"((\d{7}))"), kF7},
        {QStringLiteral(R"((\d{9}))"), kF9},
    };
    for (const auto &[group, token] : tokens) {
        m_tokenRegexes << group + u'=' + token;
        m_tokenByGroup.insert(group, token);
    }
    for (const QString &line : m_detector->Formats()) {
        const qsizetype eq = line.indexOf(u'=');
        const QString pattern = line.left(eq);
        const QString mask = line.mid(eq + 1);
        m_formatRegexes << mask + u'=' + pattern;
        // Keyed by the lower-cased mask so that PatternOf and Parse accept a mask in any case.
        m_patternByMask.insert(mask.toLower(), pattern);
    }
}

TDateFormatParser::~TDateFormatParser() = default;

QString TDateFormatParser::Detect(const QString &text) const
{
    return m_detector->Detect(text);
}

QString TDateFormatParser::PatternOf(const QString &mask) const
{
    return m_patternByMask.value(mask.toLower());
}

const QRegularExpression &TDateFormatParser::Compiled(const QString &pattern)
{
    // Compiles each pattern at most once per parser.
    auto compiled = m_compiled.find(pattern);
    if (compiled == m_compiled.end())
        compiled = m_compiled.insert(pattern, QRegularExpression(pattern));
    return *compiled;
}

bool TDateFormatParser::Fits(const QString &text, const QString &mask)
{
    const QString pattern = PatternOf(mask);
    return !pattern.isEmpty() && Compiled(pattern).match(TDateFormatDetector::Normalize(text)).hasMatch();
}

QDateTime TDateFormatParser::Parse(const QString &text, const QString &mask)
{
    const QString pattern = PatternOf(mask);
    if (pattern.isEmpty())
        throw EConvertError(QStringLiteral("A regular expression specified in RegEx is required"));

    const QString subject = TDateFormatDetector::Normalize(text);
    const QRegularExpressionMatch match = Compiled(pattern).match(subject);
    if (!match.hasMatch())
        throw EConvertError(QStringLiteral("\"%1\" does not fit the date format \"%2\"").arg(text, mask));

    // An import parses every name with the same pattern: take its groups once.
    if (pattern != m_groupPattern) {
        m_groupTexts.clear();
        // Finds each innermost parenthesised text; since no block nests groups, the i-th text
        // found is capture group i+1. TZ contributes two groups whose texts equal the hour and
        // minute groups.
        static const QRegularExpression groupRe(QStringLiteral(R"(\([^()]*\))"));
        for (auto it = groupRe.globalMatch(pattern); it.hasNext();)
            m_groupTexts << it.next().captured(0);
        m_groupPattern = pattern;
    }

    // In these two layouts the last group is the fraction, although its text
    // is also that of another token (or of none).
    const bool lastIsFraction = mask.compare(QStringLiteral("yyyy-mm-dd hh24:mi:ss.f"), Qt::CaseInsensitive) == 0
        || mask.compare(QStringLiteral("yyyy-mm-dd hh24:mi:ss.ff"), Qt::CaseInsensitive) == 0;

    QString year, month, day, hour, minute, second, fraction;
    bool haveHour = false, haveMinute = false, anyField = false, monthWord = false;
    const int groups = int(m_groupTexts.size());
    for (int i = 0; i < groups && i + 1 <= match.lastCapturedIndex(); ++i) {
        const QString value = match.captured(i + 1).trimmed();
        // Example: in "yyyy-mm-dd hh24:mi:ss.ff" the last group (\d{2}) would otherwise be read as
        // a two-digit year; the override sends it to the fraction instead.
        const QString token = (lastIsFraction && i == groups - 1) ? kF3 : m_tokenByGroup.value(m_groupTexts[i]);
        if (token.isEmpty())
            continue;
        anyField = true;
        if (token == kYear4) {
            year = value;
        } else if (token == kYear2) {
            // A two-digit year is read in the 2000s: "14" gives 2014.
            year = QStringLiteral("20") + value;
        } else if (token == kMonthD || token == kMonthD2) {
            month = value;
        } else if (token == kMonthW) {
            month = m_translator->MonthNamesToNumbers(value);
            monthWord = true;
        } else if (token == kDay || token == kDay2) {
            day = value;
        } else if (token == kHour) {
            // Only the first hour and minute are kept: a TZ block later in the pattern captures
            // with the same group texts, and its offset must not replace the clock time.
            if (!haveHour)
                hour = value;
            haveHour = true;
        } else if (token == kMinute) {
            if (!haveMinute)
                minute = value;
            haveMinute = true;
        } else if (token == kSecond) {
            second = value;
        } else {
            fraction = value;
        }
    }
    if (!anyField)
        throw EConvertError(
            QStringLiteral("The date format \"%1\" holds no date or time to read from \"%2\"").arg(mask, text));

    int y = 1900, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    // PM or AM is looked for anywhere in the upper-cased text. Example: 3 PM gives 15 and 12 PM
    // stays 12; with AM, 12 becomes 0 by rewriting the hour text, which is parsed below.
    if (subject.contains(QStringLiteral("PM"))) {
        if (!ToInt(hour, h))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(hour));
        if (h < 12)
            h += 12;
    } else if (subject.contains(QStringLiteral("AM"))) {
        if (ToInt(hour, h) && h == 12)
            hour = QStringLiteral("0");
    }
    if (!year.isEmpty() && !ToInt(year, y))
        y = 1900;
    if (monthWord) {
        // A word that is no month name must not silently become January.
        if (!ToInt(month, mo))
            throw EConvertError(QStringLiteral("\"%1\" holds no known month name").arg(text));
    } else if (!month.isEmpty() && !ToInt(month, mo)) {
        mo = 1;
    }
    if (!day.isEmpty() && !ToInt(day, d))
        d = 1;
    // With PM the hour was already set above; reading it again would undo the added 12.
    if (!subject.contains(QStringLiteral("PM")) && !ToInt(hour, h))
        h = 0;
    if (!ToInt(minute, mi))
        mi = 0;
    if (!ToInt(second, s))
        s = 0;
    int ms = 0;
    if (!fraction.isEmpty())
        ms = (fraction.left(3) + QStringLiteral("00")).left(3).toInt();

    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    // The H block allows 24 and D allows 31 in any month, so 24:00:00 or 2014-02-30 fit the
    // pattern and are refused here.
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, s, ms))
        throw EConvertError(QStringLiteral("Invalid argument to date encode: %1-%2-%3 %4:%5:%6")
                                .arg(y, 4, 10, QChar(u'0'))
                                .arg(mo, 2, 10, QChar(u'0'))
                                .arg(d, 2, 10, QChar(u'0'))
                                .arg(h, 2, 10, QChar(u'0'))
                                .arg(mi, 2, 10, QChar(u'0'))
                                .arg(s, 2, 10, QChar(u'0')));
    // A name carries no zone. In local time a wall-clock time that the zone
    // skips (the hour clocks go forward) is no valid value and would be
    // stored empty or as NULL; UTC has no such gap.
    return QDateTime(date, time, Qt::UTC);
}
