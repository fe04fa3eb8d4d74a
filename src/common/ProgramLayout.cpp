#include "common/ProgramLayout.h"

#include "common/PathCombine.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const DataFileName = "zonari.bin";
const char* const ProgramDirName = "zonari/";

// The XDG value when it is an absolute path, else the default.
std::string XdgFolder(const std::optional<std::string>& value, const std::string& fallback) {
    if (value && !value->empty() && value->front() == '/') {
        return WithTrailingSlash(*value);
    }
    return WithTrailingSlash(fallback);
}

std::string ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return WithTrailingSlash(fs::current_path(ec).string());
    }
    return WithTrailingSlash(exe.parent_path().string());
}

std::string ShareFolderOf(const std::string& executableFolder) {
    return CombinePath(executableFolder, "../share/zonari/");
}

std::string UserHome() {
    if (const auto home = GetEnvironment("HOME"); home && !home->empty()) {
        return *home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

bool HasDataFile(const std::string& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder + DataFileName, ec);
}

} // namespace

TProgramLayout DecideProgramLayout(const TLayoutInput& input) {
    TProgramLayout layout;
    if (input.ZonariHome && !input.ZonariHome->empty()) {
        layout.ProgramFolder = WithTrailingSlash(*input.ZonariHome);
    } else {
        layout.ProgramFolder = input.ExecutableFolder;
        layout.Installed = input.ShareFolderHasData &&
                           !(input.ExecutableFolderWritable && input.ExecutableFolderHasData);
    }
    if (!layout.Installed) {
        layout.ShareFolder = layout.ConfigFolder = layout.StateFolder = layout.ProgramFolder;
        return layout;
    }
    const std::string home = WithTrailingSlash(input.Home.empty() ? "/" : input.Home);
    layout.ShareFolder = ShareFolderOf(input.ExecutableFolder);
    layout.ConfigFolder = XdgFolder(input.XdgConfigHome, home + ".config") + ProgramDirName;
    layout.StateFolder = XdgFolder(input.XdgStateHome, home + ".local/state") + ProgramDirName;
    if (input.XdgRuntimeDir && !input.XdgRuntimeDir->empty() &&
        input.XdgRuntimeDir->front() == '/') {
        layout.TempFolder = WithTrailingSlash(*input.XdgRuntimeDir) + ProgramDirName;
    } else {
        layout.TempFolder = "/tmp/zonari-" + std::to_string(input.UserId) + "/";
    }
    return layout;
}

TLayoutInput DetectLayoutInput() {
    TLayoutInput input;
    input.ExecutableFolder = ExecutableFolder();
    input.ZonariHome = GetEnvironment("ZONARI_HOME");
    input.ExecutableFolderWritable = ::access(input.ExecutableFolder.c_str(), W_OK) == 0;
    input.ExecutableFolderHasData = HasDataFile(input.ExecutableFolder);
    input.ShareFolderHasData = HasDataFile(ShareFolderOf(input.ExecutableFolder));
    input.Home = UserHome();
    input.XdgConfigHome = GetEnvironment("XDG_CONFIG_HOME");
    input.XdgStateHome = GetEnvironment("XDG_STATE_HOME");
    input.XdgRuntimeDir = GetEnvironment("XDG_RUNTIME_DIR");
    input.UserId = ::getuid();
    return input;
}

TProgramLayout DetectProgramLayout() {
    return DecideProgramLayout(DetectLayoutInput());
}

const TProgramLayout& ProgramLayout() {
    static const TProgramLayout layout = [] {
        TProgramLayout detected = DetectProgramLayout();
        if (detected.Installed) {
            ForceDirectories(detected.ConfigFolder);
        }
        return detected;
    }();
    return layout;
}
