#pragma once
// Reads a date and time from a text whose layout (format mask) is known, or
// detects the mask first. Each capture group of the mask's pattern fills one
// date field, chosen by the group's text.
#include "lob/UDateFormatDetector.h"
#include "lob/UDateLocaleTranslator.h"
#include "platform/TObject.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>

class TDateFormatParser : public TObject {
public:
    explicit TDateFormatParser(const QLocale &locale = QLocale());
    ~TDateFormatParser() override;

    // "group text=token name" lines: which date field a capture group fills.
    const QStringList &TokenRegexes() const { return m_tokenRegexes; }
    // "mask=pattern" lines: the detector's rows, name and value swapped.
    const QStringList &FormatRegexes() const { return m_formatRegexes; }
    // The parenthesised groups of the pattern last parsed with, in order.
    const QStringList &GroupTexts() const { return m_groupTexts; }

    TDateFormatDetector &Detector() { return *m_detector; }
    TDateLocaleTranslator &Translator() { return *m_translator; }

    // The mask of the text's layout, or "Cannot Detect".
    QString Detect(const QString &text) const;

    // The date and time (local wall-clock time, with milliseconds) that the
    // text holds in the layout of the mask. The text is normalised exactly as
    // Detect normalises it. Raises EConvertError when the mask names no layout,
    // when the text does not fit the mask, when the layout holds no date or
    // time fields (the Excel numbers, ISODate), for a month word that is no
    // month, for "PM" without an hour, and for values outside the calendar or
    // the clock. Never answers with a made-up date.
    QDateTime Parse(const QString &text, const QString &mask);

    // True when the text (normalised as Detect does) has the mask's layout.
    bool Fits(const QString &text, const QString &mask);

    // The pattern of a mask (mask compared without regard to case), or empty.
    QString PatternOf(const QString &mask) const;

private:
    QStringList m_tokenRegexes;
    QHash<QString, QString> m_tokenByGroup;
    QStringList m_formatRegexes;
    QHash<QString, QString> m_patternByMask; // lower-cased mask -> pattern
    QStringList m_groupTexts;
    QString m_groupPattern; // the pattern m_groupTexts were taken from
    std::unique_ptr<TDateFormatDetector> m_detector;
    std::unique_ptr<TDateLocaleTranslator> m_translator;
    QHash<QString, QRegularExpression> m_compiled; // pattern -> compiled
    const QRegularExpression &Compiled(const QString &pattern);
};
