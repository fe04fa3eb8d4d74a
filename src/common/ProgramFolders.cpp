#include "common/ProgramFolders.h"

#include "common/HostInfo.h"
#include "common/Registry.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

const char* const ConfigFileName = "velta.ini";
const char* const ProductKey = "SOFTWARE\\KORDO\\VELTA_PRO";

std::string ExecutablePath() {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

// The folder part of a path, with its trailing "/" ("" when there is none).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string DetectProgramFolder() {
    if (const auto home = GetEnvironment("ZONARI_HOME"); home && !home->empty()) {
        return WithTrailingSlash(*home);
    }
    const std::string exe = ExecutablePath();
    const std::string folder = FolderOf(exe);
    if (!folder.empty()) {
        return folder;
    }
    std::error_code ec;
    return WithTrailingSlash(std::filesystem::current_path(ec).string());
}

std::string DetectProgramFileName() {
    const std::string exe = ExecutablePath();
    const std::size_t slash = exe.find_last_of('/');
    const std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    return name.empty() ? std::string("zonari") : name;
}

const std::string& ProgramFolder() {
    // Fixed together with the layout, so that the two never disagree.
    return ProgramLayout().ProgramFolder;
}

const std::string& ProgramFileName() {
    static const std::string name = DetectProgramFileName();
    return name;
}

std::string ProgramFilePath() {
    return ProgramFolder() + ProgramFileName();
}

ELocationType LocationTypeOf(std::string_view word) {
    if (word == "static") {
        return LOC_STATIC;
    }
    if (word == "pcname") {
        return LOC_PCNAME;
    }
    if (word == "pcip") {
        return LOC_PCIP;
    }
    if (word == "environment") {
        return LOC_ENVIRONMENT;
    }
    if (word == "user") {
        return LOC_USER;
    }
    return LOC_DEFAULT;
}

TFolderEnvironment SystemEnvironment() {
    TFolderEnvironment env;
    env.Layout = DetectProgramLayout();
    env.ProgramFolder = env.Layout.ProgramFolder;
    env.ProgramFileName = DetectProgramFileName();
    env.HostName = LocalHostName();
    env.LocalIP = LocalIPAddress();
    const TRegistryStore registry(TRegistryStore::FileNameFor(env.Layout.ConfigFolder));
    env.RegistryLocationType = registry.ReadString(ProductKey, "LocationType", "");
    env.RegistryBasePath = registry.ReadString(ProductKey, "BasePath", "");
    std::string configHome = GetEnvironment("XDG_CONFIG_HOME").value_or("");
    if (configHome.empty()) {
        configHome = CombinePath(GetEnvironment("HOME").value_or("/"), ".config");
    }
    env.UserFolder = WithTrailingSlash(configHome) + "Kordo/";
    return env;
}

std::string TProgramFolders::ResolveLocation(ELocationType type, std::string_view value,
                                             std::string_view type0Result) const {
    switch (type) {
    case LOC_STATIC:
        return CombinePath(FEnv.ProgramFolder, value);
    case LOC_PCNAME:
        return CombinePath(FEnv.ProgramFolder, value) + FEnv.HostName + "/";
    case LOC_PCIP:
        return CombinePath(FEnv.ProgramFolder, value) + FEnv.LocalIP + "/";
    case LOC_ENVIRONMENT:
        return CombinePath(FEnv.ProgramFolder, ExpandEnvironment(value, FEnv.Environment));
    case LOC_USER:
        return CombinePath(FEnv.UserFolder, value);
    case LOC_DEFAULT:
        break;
    }
    return std::string(type0Result);
}

std::string TProgramFolders::ResolveFolder(std::string_view valueText, std::string_view typeWord,
                                           std::string_view type0Result) {
    const std::string folder = ResolveLocation(LocationTypeOf(typeWord), valueText, type0Result);
    // An installed program's own data folders are read-only: nothing is made there.
    const bool shipped = FEnv.Layout.Installed && folder.rfind(ShareBase(), 0) == 0;
    if (FConfig->ConfFileExist() && !shipped) {
        ForceDirectories(folder);
    }
    return folder;
}

const std::string& TProgramFolders::ShareBase() const {
    return FEnv.Layout.Installed ? FEnv.Layout.ShareFolder : FEnv.ProgramFolder;
}

const std::string& TProgramFolders::ConfigBase() const {
    return FEnv.Layout.Installed ? FEnv.Layout.ConfigFolder : FEnv.ProgramFolder;
}

const std::string& TProgramFolders::StateBase() const {
    return FEnv.Layout.Installed ? FEnv.Layout.StateFolder : FEnv.ProgramFolder;
}

TProgramFolders::TProgramFolders(TFolderEnvironment environment) : FEnv(std::move(environment)) {
    const std::string& pf = FEnv.ProgramFolder;
    const std::string& share = ShareBase();
    const std::string& config = ConfigBase();
    const std::string besideProgram = config + ConfigFileName;
    // The copy shipped with the program (the same file when portable).
    const std::string shipped = share + ConfigFileName;

    FConfigFilePath =
        ResolveLocation(LocationTypeOf(FEnv.RegistryLocationType), FEnv.RegistryBasePath, config) +
        ConfigFileName;
    if (!ForceDirectories(FolderOf(FConfigFilePath))) {
        FConfigFilePath = besideProgram;
    }
    FConfig = std::make_unique<CVeltaConfig>(FConfigFilePath, false);
    if (!FConfig->ConfFileExist() && FConfigFilePath != shipped) {
        const CVeltaConfig source(shipped, true);
        if (source.ConfFileExist()) {
            FConfig->WriteFileFromIni(source);
        }
    }

    CVeltaConfig& c = *FConfig;
    const bool exists = c.ConfFileExist();
    FConf = ResolveLocation(LocationTypeOf(c.ConfLocationType()), c.ConfLocation(), config);
    if (!exists || !ForceDirectories(FConf)) {
        FConf = config;
        if (exists) {
            ForceDirectories(FConf);
        }
    }
    FData = ResolveFolder(c.DataLocation(), c.DataLocationType(), share + "Data/");
    FTmp =
        ResolveLocation(LocationTypeOf(c.TMPLocationType()), c.TMPLocation(), c.InternalBufDir());
    if (FTmp.empty()) {
        FTmp = FEnv.Layout.Installed ? FEnv.Layout.TempFolder : CombinePath(pf, "temp/");
    }
    if (exists) {
        ForceDirectories(FTmp);
    }
    FLog = ResolveFolder(c.LogLocation(), c.LogLocationType(), StateBase());
    FLang = ResolveFolder(c.LangLocation(), c.LangLocationType(), share + "Lang/");
    FXml = ResolveFolder(c.XMLLocation(), c.XMLLocationType(), share);
    FDoc = ResolveFolder(c.DocLocation(), c.DocLocationType(), share + "Doc/");
}

TProgramFolders& TProgramFolders::Instance() {
    static TProgramFolders folders(SystemEnvironment());
    return folders;
}

std::string TProgramFolders::LogFolder() const {
    if (FEnv.Layout.Installed) {
        ForceDirectories(FLog); // a failure shows when the log is opened
        return FLog;
    }
    const std::string folder = FLog + std::string(LogFolderName) + "/";
    ::mkdir(folder.c_str(), 0755); // one level; a failure shows when the log is opened
    return folder;
}
