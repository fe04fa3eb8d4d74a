#pragma once
// TIniSettings: the user's on/off options and the last-lines path, kept in the settings
// file "zonari.ini" in the program folder. The file is opened for every read and write.
// The name is fixed rather than taken from the executable so that zonari and zonari-cli
// share one settings file.

#include "common/IniFile.h"

#include <string>
#include <string_view>

enum ESettingsOption {
    SO_SaveWindowState = 0,
    SO_SaveLastLineParam = 1,
    SO_LastParamAutoLoad = 2,
    SO_DeviceTypeUpdate = 3,
    SO_ColorEnable = 4,
    SO_WordWrap = 5,
};

class TIniSettings {
public:
    static constexpr const char* FileName = "zonari.ini";
    static constexpr const char* MainSection = "MAIN";

    explicit TIniSettings(std::string settingsFilePath);

    // The process-wide store, on the settings file in the program folder.
    static TIniSettings& GetInstance();

    const std::string& SettingsFilePath() const { return FIni.FileName(); }

    // Option i (0..5). A missing settings file is created with the option's default; a
    // stored value that is not an integer gives the default; only 1 is on.
    bool GetOption(int index);
    void SetOption(int index, bool value);

    bool SaveWindowState() { return GetOption(SO_SaveWindowState); }
    bool SaveLastLineParam() { return GetOption(SO_SaveLastLineParam); }
    bool LastParamAutoLoad() { return GetOption(SO_LastParamAutoLoad); }
    bool DeviceTypeUpdate() { return GetOption(SO_DeviceTypeUpdate); }
    bool ColorEnable() { return GetOption(SO_ColorEnable); }
    bool WordWrap() { return GetOption(SO_WordWrap); }

    std::string LinesInfo() const;
    // Written even when DontSave is set.
    void SetLinesInfo(const std::string& path);

    // Key texts of the description files (section Keys), `builtIn` while none is set: the
    // storage file's, which version 01.01 of the state file shares, and that of version
    // 02.01 of the state file. Read only, like the built-in texts they replace.
    static constexpr const char* KeysSection = "Keys";
    std::string StorageKeyText(std::string_view builtIn) const;
    std::string StateFileKeyText(std::string_view builtIn) const;

    // Once set, options and window layouts are never written again.
    bool DontSave() const { return FDontSave; }
    void SetDontSave() { FDontSave = true; }

    // Drops the user's last window layouts (section FromState).
    void ClearAllWindowState();

    // Any text other than "true"/"t" (any case) and "1" is off.
    static bool TextToBool(const std::string& text);

    TIniFile& Ini() { return FIni; }

private:
    TIniFile FIni;
    bool FDontSave = false;
};
