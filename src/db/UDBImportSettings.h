#pragma once
// The [DBImport] settings of the per-user config.ini.
#include <QString>

// "DefaultFieldType" of section "DBImport", empty unless config.ini sets it.
// Read once, on first use (after start-up has set up the per-user folders).
QString DBImportDefaultFieldType();
// Reads config.ini again; for tests that write their own settings.
void ReloadDBImportSettings();
