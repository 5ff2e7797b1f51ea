#pragma once
// Whether the start-a-task dialog opens after the first log-on of a run,
// kept in the registry value "NotShowLaunch" ("-1": not shown, "0": shown).
class TAppSettings {
public:
    static bool ShowLaunch;
    static void Load();
    static void Save();
};
