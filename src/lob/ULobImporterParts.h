#pragma once
// What the importer's source files share (ULobImporter.cpp: the run and the
// files; ULobImporterNames.cpp: names and their checks;
// ULobImporterBatches.cpp: transactions, batches and the stop).
#include "platform/dac/DacFieldTypes.h"

#include <QDateTime>
#include <QString>

namespace lobimport {

// The savepoint of one row or one check.
inline const QString kRowSavepoint = QStringLiteral("qv_import_row");

// Number columns: the name loses its extension and its "_" and must be an integer.
bool IsNumericNameType(TFieldType type);
bool IsDateFieldType(TFieldType type);
// The text the data-access layer sends for a date, time or date-time column.
QString DateNameText(const QDateTime &dt, TFieldType type);

}
