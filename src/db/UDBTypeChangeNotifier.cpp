/*
 * The base DBTypeChanged accepts the type and does nothing with it.
 */
#include "db/UDBTypeChangeNotifier.h"

void TDBTypeChangeNotifier::DBTypeChanged(const QString &) {}
