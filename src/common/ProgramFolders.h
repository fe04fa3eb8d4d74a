#pragma once
// Where the program's files lie. The program folder is the folder of the running
// executable, or $ZONARI_HOME when that is set (tests and the demo use a temporary home).
// The common configuration file "velta.ini" is found through the registry values
// "LocationType" and "BasePath" under SOFTWARE\KORDO\VELTA_PRO; its section "Path" then
// places the configuration, data, temporary, log, language, description-data and
// documentation folders. Everything is resolved once and fixed for the whole run.
// An installed program (common/ProgramLayout.h) keeps these rules; only the fixed results
// move: shipped files from <prefix>/share/zonari/, the configuration under
// $XDG_CONFIG_HOME/zonari/, logs under $XDG_STATE_HOME/zonari/.

#include "common/ConfigFile.h"
#include "common/PathCombine.h"
#include "common/ProgramLayout.h"

#include <memory>
#include <string>
#include <string_view>

// The process's program folder (with a trailing "/"), the executable's file name and the
// two joined; worked out at the first call and fixed afterwards.
const std::string& ProgramFolder();
const std::string& ProgramFileName();
std::string ProgramFilePath();

// The same, looked up now (for start-up and tests).
std::string DetectProgramFolder();
std::string DetectProgramFileName();

// The name of the log folder in the Log location, the same for every program of ours. On
// Windows it was the program's file name without its extension; here an executable has no
// extension, so that folder would be the program file itself.
inline constexpr std::string_view LogFolderName = "zonari-logs";

enum ELocationType {
    LOC_DEFAULT = 0,     // fixed by the program
    LOC_STATIC = 1,      // the value combined with the program folder
    LOC_PCNAME = 2,      // ... followed by the host name and "/"
    LOC_PCIP = 3,        // ... followed by the local IP address and "/"
    LOC_ENVIRONMENT = 4, // the value with environment variables expanded, then combined
    LOC_USER = 5,        // the value combined with the user's own "Kordo" folder
};

// The words are compared exactly: "static", "pcname", "pcip", "environment", "user"; any
// other word, "default" and "Static" included, is LOC_DEFAULT.
ELocationType LocationTypeOf(std::string_view word);

// What the resolution starts from. SystemEnvironment() fills it from the running system.
struct TFolderEnvironment {
    std::string ProgramFolder;   // with a trailing "/"
    std::string ProgramFileName; // the executable's file name
    std::string HostName;
    std::string LocalIP;
    std::string RegistryLocationType; // registry value "LocationType"
    std::string RegistryBasePath;     // registry value "BasePath"
    // The user's own folder for the maker's programs, with a trailing "/": the Linux
    // counterpart of "%APPDATA%\Kordo\" ($XDG_CONFIG_HOME or ~/.config, then "Kordo/").
    std::string UserFolder;
    TEnvironmentLookup Environment = GetEnvironment;
    // The base folders of the fixed results; a portable layout (Installed false) takes
    // them all from ProgramFolder.
    TProgramLayout Layout;
};

TFolderEnvironment SystemEnvironment();

class TProgramFolders {
public:
    // Runs the start-up resolution: may create the configuration file's folder, copy the
    // "velta.ini" beside the program into a configuration file kept elsewhere, and create
    // the location folders when the configuration file exists.
    explicit TProgramFolders(TFolderEnvironment environment);

    // The process-wide folders, resolved at the first call from SystemEnvironment().
    static TProgramFolders& Instance();

    const std::string& ProgramFolder() const { return FEnv.ProgramFolder; }
    const std::string& ProgramFileName() const { return FEnv.ProgramFileName; }
    const std::string& HostName() const { return FEnv.HostName; }
    const std::string& LocalIP() const { return FEnv.LocalIP; }

    // The common configuration file, its full path ("velta.ini" included).
    const std::string& ConfigFilePath() const { return FConfigFilePath; }
    CVeltaConfig& Config() { return *FConfig; }
    const CVeltaConfig& Config() const { return *FConfig; }

    const std::string& ConfFolder() const { return FConf; }
    const std::string& DataFolder() const { return FData; }
    const std::string& TmpFolder() const { return FTmp; }
    const std::string& LogLocation() const { return FLog; }
    const std::string& LangFolder() const { return FLang; } // language folder
    const std::string& XmlFolder() const { return FXml; }   // description-data folder
    const std::string& DocFolder() const { return FDoc; }   // documentation folder

    // Log location + LogFolderName + "/". Created (one level) when missing, at every call,
    // so a folder removed while the program runs comes back. Installed: the Log location
    // itself ($XDG_STATE_HOME/zonari/ by default), created with every missing level.
    std::string LogFolder() const;

    // A location resolved with a value and a type; type0Result is used for LOC_DEFAULT.
    std::string ResolveLocation(ELocationType type, std::string_view value,
                                std::string_view type0Result) const;

private:
    // The bases of the fixed results: the program folder, or the installed layout's.
    const std::string& ShareBase() const;
    const std::string& ConfigBase() const;
    const std::string& StateBase() const;

    std::string ResolveFolder(std::string_view valueText, std::string_view typeWord,
                              std::string_view type0Result);

    TFolderEnvironment FEnv;
    std::string FConfigFilePath;
    std::unique_ptr<CVeltaConfig> FConfig;
    std::string FConf, FData, FTmp, FLog, FLang, FXml, FDoc;
};
