#pragma once
// The export preference kept in <AppData>/Quorvane/config.ini, [Export]
// UseLobValueAsName: the export form's name, extension and sub-folder lists
// offer LOB columns too when it is set.
#include "platform/TObject.h"

#include <QString>

class TVarnellSettings : public TObject {};

extern bool UseLobValueAsName;
// The value, read from the settings file on first use (so callers need not
// know whether start-up has loaded it yet).
bool GetUseLobValueAsName();

// The settings file: <AppData>/Quorvane/config.ini.
QString GetConfigIniFile();
// Reads the value when the file exists; otherwise it stays as it is (False at
// start). Run once at program start, after the per-user folders are known.
void LoadExportSettings();
// Writes the value as "1" or "0"; creates the file, keeps its other sections.
void SaveExportSettings();
