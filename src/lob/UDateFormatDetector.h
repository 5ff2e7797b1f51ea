#pragma once
// Recognises the layout of a date text (usually a file name) by trying a fixed,
// ordered list of regular expressions; the first match names the layout by a
// format mask such as "yyyy-mm-dd hh24:mi:ss".
#include "platform/TObject.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TDateFormatDetector : public TObject {
public:
    static inline const QString CannotDetect = QStringLiteral("Cannot Detect");

    TDateFormatDetector();

    // "pattern=mask" lines, in the order they are tried.
    const QStringList &Formats() const { return m_formats; }

    // The mask of the first pattern that matches the normalised text, or
    // "Cannot Detect".
    QString Detect(const QString &text) const;

    // Trims blanks and control characters, upper-cases a-z, then removes one
    // level of enclosing double and then single quotes. Detection and parsing
    // both look at this form, so whatever is detected also parses.
    static QString Normalize(const QString &text);

private:
    void FillFormats();

    QStringList m_formats;
    QList<QRegularExpression> m_regexes;
    QStringList m_masks;
};
