/*
 * Tests three cooperating pieces: the detector, which keeps an ordered table of 88 "pattern=mask"
 * rows and names the mask of the first row whose pattern matches a text; the parser, which detects
 * a mask and then turns the text into a QDateTime; and the locale translator, which swaps month
 * names for numbers. Each parser case runs Detect and then Parse on the same parser, and the last
 * test checks that the parser's group list is rebuilt for each layout. Parse errors are expected
 * to be EConvertError with exact messages.
 */
#include "lob/UDateFormatDetector.h"
#include "lob/UDateFormatParser.h"
#include "lob/UDateLocaleTranslator.h"
#include "platform/Exceptions.h"

#include "support/QtPrinters.h"
#include <gtest/gtest.h>

#include <QSet>

namespace {

// Fixed locales so the parser's month-name handling does not depend on the machine running the
// tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kFrench(QLocale::French, QLocale::France);

// Millisecond precision, so truncation of longer fractions shows in the compared strings.
QString Iso(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

}

// Each row must hold exactly one '='; neither patterns nor masks may repeat (masks are compared
// lowercased), and a few rows are pinned to their positions because detection depends on row
// order.
TEST(DateFormatDetector, HoldsEightyEightDistinctRowsInOrder)
{
    TDateFormatDetector detector;
    const QStringList &formats = detector.Formats();
    ASSERT_EQ(formats.size(), 88);
    QSet<QString> patterns, masks;
    for (const QString &line : formats) {
        EXPECT_EQ(line.count(u'='), 1) << qPrintable(line);
        patterns.insert(line.section(u'=', 0, 0));
        masks.insert(line.section(u'=', 1).toLower());
    }
    EXPECT_EQ(patterns.size(), 88);
    EXPECT_EQ(masks.size(), 88);
    EXPECT_EQ(
        formats.first(),
        QStringLiteral(
            R"(^([1|2][0-9]|3[0-1]|0?[0-9])/([^\d\s\-\\]*)/(\d{4}):(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$=dd/mon/yyyy:hh24:mi:ss TZR)"));
    EXPECT_EQ(formats[25].section(u'=', 1), QStringLiteral("yyyy.mm.dd hh24:mi:ss.fff"));
    EXPECT_TRUE(formats[25].startsWith(QStringLiteral(R"(^(\d{4}).(1[0-2]|0?[0-9]).)")));
    EXPECT_EQ(formats[58], QStringLiteral("^ISODATE=ISODate"));
    EXPECT_EQ(formats[87], QStringLiteral(R"(^(\d{1,5})\.(\d*)$=Excel DateTime)"));
}

// Rows are tried in order, so texts that fit several rows (such as "05/06/2019") get the earlier
// row's mask. Leading and trailing blanks and quotes are dropped, and an empty or out-of-range
// text gives "Cannot Detect".
TEST(DateFormatDetector, DetectsTheFirstMatchingRow)
{
    const struct {
        const char *text;
        const char *mask;
    } cases[] = {
        {"20190506", "yyyymmdd"},
        {"190506", "yymmdd"}, // middle pair a month, last a day
        {"201905", "yyyymm"}, // 19 is no month: falls to row 38
        {"06.05.2019", "dd.mm.yyyy"},
        {"05-06-2019", "dd-mm-yyyy"}, // row 7 before row 12
        {"05/06/2019", "mm/dd/yyyy"}, // row 3 before row 5
        {"25/06/2019", "dd/mm/yyyy"},
        {"4321", "Excel Date"},
        {"0.25", "Excel Time"},
        {"43831.5", "Excel DateTime"},
        {"1 Jan 2019", "dd mon yyyy"},
        {"1 JAN 2019", "dd mon yyyy"},
        {"2019-01-02t03:04:05z", "yyyy-mm-ddThh24:mi:ssZ"},
        {"  \"2019-01-02 03:04:05\"\t", "yyyy-mm-dd hh24:mi:ss"},
        {"'2019-01-02'", "yyyy-mm-dd"},
        {"2019-01-02 03:04:05.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
        {"2019_01_02 03_04_05", "yyyy_mm_dd hh24_mi_ss"},
        {"12:30:00", "hh24:mi:ss"},
        {"ISODate(\"2019-01-01\")", "ISODate"},
        {"Tue, 7 May 2019 10:11:12 +02:00", "dy, dd mon yyyy hh24:mi:ss TZR"},
        {"report", "Cannot Detect"},
        {"", "Cannot Detect"},
        {"2019-13-45", "Cannot Detect"},
    };
    TDateFormatDetector detector;
    for (const auto &c : cases)
        EXPECT_EQ(detector.Detect(QString::fromUtf8(c.text)), QString::fromLatin1(c.mask)) << c.text;
}

// Fractions are scaled to milliseconds: ".5" gives 500, ".34" gives 340, and ".987654" is cut to
// 987 without rounding. "12:30 AM" gives hour 0. A time without a date falls on 1900-01-01, and a
// two-digit year such as 99 is read as 2099.
TEST(DateFormatParser, ParsesDetectedTexts)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"20190506", "2019-05-06 00:00:00.000"},
        {"190506", "2019-05-06 00:00:00.000"},
        {"201905", "2019-05-01 00:00:00.000"},
        {"06.05.2019", "2019-05-06 00:00:00.000"},
        {"05-06-2019", "2019-06-05 00:00:00.000"},
        {"01/02/99", "2099-01-02 00:00:00.000"},
        {"1 Jan 2019", "2019-01-01 00:00:00.000"},
        {"1 JAN 2019", "2019-01-01 00:00:00.000"},
        {"may 3, 2019", "2019-05-03 00:00:00.000"},
        {"2019-01-02 03:04:05.5", "2019-01-02 03:04:05.500"},
        {"2019-01-02 03:04:05.34", "2019-01-02 03:04:05.340"},
        {"2019-01-02 03:04:05.987654", "2019-01-02 03:04:05.987"},
        {"2019-01-02 03:04:05.123456789", "2019-01-02 03:04:05.123"},
        {"2019-01-02t03:04:05z", "2019-01-02 03:04:05.000"},
        {"2019-01-02 03:04:05 utc", "2019-01-02 03:04:05.000"},
        {"01/02/19 12:30 AM", "2019-01-02 00:30:00.000"},
        {"01/02/19 12:30 PM", "2019-01-02 12:30:00.000"},
        {"01/02/19 3:00 pm", "2019-01-02 15:00:00.000"},
        {"12/25/2019 11:59:58 PM", "2019-12-25 23:59:58.000"},
        // The zone's hour and minute are not the time's.
        {"2019-01-02T03:04:05+07:30", "2019-01-02 03:04:05.000"},
        {"Tue, 7 May 2019 10:11:12 +02:00", "2019-05-07 10:11:12.000"},
        {"19-05-06 07:08", "2019-05-06 07:08:00.000"}, // row 74 reads year first
        {"12:30:45", "1900-01-01 12:30:45.000"},
        {"2019.05.06 07:08:09.010", "2019-05-06 07:08:09.010"},
    };
    TDateFormatParser parser(kEnglish);
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString mask = parser.Detect(text);
        ASSERT_NE(mask, TDateFormatDetector::CannotDetect) << c.text;
        EXPECT_EQ(Iso(parser.Parse(text, mask)), QString::fromLatin1(c.expected))
            << c.text << " as " << qPrintable(mask);
    }
}

// The parser must throw rather than roll an impossible date over. For example, 31 April would
// otherwise become 1 May, and hour 24 the next day. The message repeats the text in date-encode
// form.
TEST(DateFormatParser, RefusesTextsItCannotReadInsteadOfInventingADate)
{
    TDateFormatParser parser(kEnglish);
    const struct {
        const char *text;
        const char *mask;
        const char *message;
    } cases[] = {
        // does not fit the run's layout
        {"2019-05-06", "dd.mm.yyyy", "\"2019-05-06\" does not fit the date format \"dd.mm.yyyy\""},
        {"x", "Cannot Detect", "A regular expression specified in RegEx is required"},
        {"4321", "Excel Date", "The date format \"Excel Date\" holds no date or time to read from \"4321\""},
        {"ISODate(1)", "ISODate", "The date format \"ISODate\" holds no date or time to read from \"ISODate(1)\""},
        {"1 September 2019", "dd mon yyyy", "\"1 September 2019\" holds no known month name"},
        {"31/04/2019", "dd/mm/yyyy", "Invalid argument to date encode: 2019-04-31 00:00:00"},
        {"29.02.2019", "dd.mm.yyyy", "Invalid argument to date encode: 2019-02-29 00:00:00"},
        {"0000-01-01", "yyyy-mm-dd", "Invalid argument to date encode: 0000-01-01 00:00:00"},
        {"2019-01-01 24:00:00", "yyyy-mm-dd hh24:mi:ss", "Invalid argument to date encode: 2019-01-01 24:00:00"},
    };
    for (const auto &c : cases) {
        try {
            parser.Parse(QString::fromUtf8(c.text), QString::fromLatin1(c.mask));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
    // 29 February of a leap year is fine; masks compare without regard to case.
    EXPECT_EQ(Iso(parser.Parse(QStringLiteral("29.02.2020"), QStringLiteral("DD.MM.YYYY"))),
              QStringLiteral("2020-02-29 00:00:00.000"));
}

// GroupTexts holds the capture groups of the pattern used by the last Parse, in text order. Here
// there are eight: year, month, day, hour, minute, second, then the zone's hour and minute.
TEST(DateFormatParser, GroupTextsAreThePatternsGroups)
{
    TDateFormatParser parser(kEnglish);
    parser.Parse(QStringLiteral("2019-01-02 03:04:05+01:00"), QStringLiteral("yyyy-mm-dd hh24:mi:ssTZR"));
    EXPECT_EQ(parser.GroupTexts(),
              (QStringList{QStringLiteral(R"((\d{4}))"), QStringLiteral("(1[0-2]|0?[0-9])"),
                           QStringLiteral("([1|2][0-9]|3[0-1]|0?[0-9])"), QStringLiteral("(2[0-4]|1[0-9]|0?[0-9])"),
                           QStringLiteral("([0-5]?[0-9])"), QStringLiteral("(0?[0-9]|[1-5][0-9])"),
                           QStringLiteral("(2[0-4]|1[0-9]|0?[0-9])"), QStringLiteral("([0-5]?[0-9])")}));
    // 14 token regexes, and 88 format regexes, one for each detector row.
    EXPECT_EQ(parser.TokenRegexes().size(), 14);
    EXPECT_EQ(parser.FormatRegexes().size(), 88);

    // They follow the layout of each parse, also when layouts alternate.
    const QStringList zoned = parser.GroupTexts();
    EXPECT_EQ(Iso(parser.Parse(QStringLiteral("20190506"), QStringLiteral("yyyymmdd"))),
              QStringLiteral("2019-05-06 00:00:00.000"));
    // The compact yyyymmdd layout needs two-digit months and days ("0[0-9]" with no optional
    // zero), so only three groups are shown.
    EXPECT_EQ(parser.GroupTexts(),
              (QStringList{QStringLiteral(R"((\d{4}))"), QStringLiteral("(1[0-2]|0[0-9])"),
                           QStringLiteral("([1|2][0-9]|3[0-1]|0[0-9])")}));
    EXPECT_EQ(
        Iso(parser.Parse(QStringLiteral("2019-01-02 03:04:05+01:00"), QStringLiteral("yyyy-mm-dd hh24:mi:ssTZR"))),
        QStringLiteral("2019-01-02 03:04:05.000"));
    // Going back to the zoned layout gives the same eight groups, so the list is replaced on each
    // parse and never appended to.
    EXPECT_EQ(parser.GroupTexts(), zoned);
    EXPECT_EQ(Iso(parser.Parse(QStringLiteral("20200229"), QStringLiteral("YYYYMMDD"))),
              QStringLiteral("2020-02-29 00:00:00.000"));
    // An uppercase mask selects the same three-group layout.
    EXPECT_EQ(parser.GroupTexts().size(), 3);
}

// MonthNamesToNumbers replaces a month abbreviation inside the text, ignoring case. "September"
// becomes "9tember" because only its leading "Sep" is swapped.
TEST(DateLocaleTranslator, MonthNamesOfEnglishAndAnotherLocale)
{
    TDateLocaleTranslator english(kEnglish);
    EXPECT_EQ(english.LocalMonthNames().first(), QStringLiteral("Jan"));
    EXPECT_EQ(english.MonthNamesToNumbers(QStringLiteral("May")), QStringLiteral("5"));
    EXPECT_EQ(english.MonthNamesToNumbers(QStringLiteral("MAY")), QStringLiteral("5"));
    EXPECT_EQ(english.MonthNamesToNumbers(QStringLiteral("may")), QStringLiteral("5"));
    EXPECT_EQ(english.MonthNamesToNumbers(QStringLiteral("September")), QStringLiteral("9tember"));

    TDateLocaleTranslator german(kGerman);
    EXPECT_EQ(german.LocalMonthNames().size(), 12);
    EXPECT_EQ(german.MonthNamesToNumbers(QStringLiteral("Okt")), QStringLiteral("10"));
    EXPECT_EQ(german.MonthNamesToNumbers(QStringLiteral("OKT")), QStringLiteral("10"));
    // A trailing dot after a German abbreviation is consumed along with the name.
    EXPECT_EQ(german.MonthNamesToNumbers(QStringLiteral("Okt.")), QStringLiteral("10"));
    EXPECT_EQ(german.MonthNamesToNumbers(QStringLiteral("Mai")), QStringLiteral("5"));
    EXPECT_EQ(german.MonthNamesToNumbers(QString::fromUtf8("März")), QStringLiteral("3"));
    EXPECT_EQ(german.MonthNamesToNumbers(QStringLiteral("Dez")), QStringLiteral("12"));
    // English names still work under another locale.
    EXPECT_EQ(german.MonthNamesToNumbers(QStringLiteral("Oct")), QStringLiteral("10"));

    TDateLocaleTranslator french(kFrench);
    EXPECT_EQ(french.MonthNamesToNumbers(QStringLiteral("janv.")), QStringLiteral("1"));
    EXPECT_EQ(french.MonthNamesToNumbers(QString::fromUtf8("août")), QStringLiteral("8"));
}

// Parsing the same text with the English parser must throw, because "Okt" is no English month
// name.
TEST(DateFormatParser, LocalMonthNamesInNames)
{
    TDateFormatParser german(kGerman);
    const QString text = QStringLiteral("3 Okt 2019");
    const QString mask = german.Detect(text);
    EXPECT_EQ(mask, QStringLiteral("dd mon yyyy"));
    EXPECT_EQ(Iso(german.Parse(text, mask)), QStringLiteral("2019-10-03 00:00:00.000"));
    EXPECT_EQ(Iso(german.Parse(QString::fromUtf8("3 März 2019"), mask)), QStringLiteral("2019-03-03 00:00:00.000"));

    TDateFormatParser english(kEnglish);
    EXPECT_THROW(english.Parse(text, mask), EConvertError);
}
