#pragma once
// File-dialog filters are written in the Windows form, pairs of a caption and
// its patterns: "Sql file (*.sql)|*.sql|All (*.*)|*.*". Qt takes the patterns
// from the parentheses of each caption, so the caption's own parenthesised
// text is replaced by the pair's patterns ("*.*" becomes "*", which on Linux
// also matches names without a dot).
#include <QString>
#include <QStringList>

QStringList QtFilterList(const QString &windowsFilter);
// The same joined with ";;", as QFileDialog's static functions take it.
QString QtFilterString(const QString &windowsFilter);
