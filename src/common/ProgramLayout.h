#pragma once
// Which of the two layouts the running program has, and the base folders that follow.
//
// Portable: everything lies in one writable program folder (build/bin, or $ZONARI_HOME):
// the shipped data files, the settings, the logs.
// Installed: the programs lie in <prefix>/bin and their data files in
// <prefix>/share/zonari/, both read-only for the user; what the program writes goes where
// the XDG base directory rules say: settings, registry store and last lines under
// $XDG_CONFIG_HOME/zonari/, logs under $XDG_STATE_HOME/zonari/, temporary files under
// $XDG_RUNTIME_DIR/zonari/ (or /tmp/zonari-<uid>/).

#include <optional>
#include <string>

// What the decision starts from; DetectLayoutInput() fills it from the running system.
struct TLayoutInput {
    std::string ExecutableFolder;          // the folder of the program file, with "/"
    std::optional<std::string> ZonariHome; // $ZONARI_HOME
    bool ExecutableFolderWritable = false;
    bool ExecutableFolderHasData = false; // zonari.bin beside the program
    bool ShareFolderHasData = false;      // zonari.bin in ../share/zonari/
    std::string Home;                     // the user's home folder
    std::optional<std::string> XdgConfigHome, XdgStateHome, XdgRuntimeDir;
    unsigned UserId = 0;
};

struct TProgramLayout {
    bool Installed = false;
    std::string ProgramFolder; // the program folder of the folder rules, with "/"
    std::string ShareFolder;   // the shipped data files (program folder when portable)
    std::string ConfigFolder;  // settings file, registry store, last-lines, velta.ini
    std::string StateFolder;   // base of the log folder
    std::string TempFolder;    // temporary files; empty: the folder rules' own
};

// The decision as a function of its input (no system calls):
// - $ZONARI_HOME, when set and not empty, is a portable program folder;
// - an executable folder with ../share/zonari/ holding the data files is installed,
//   unless the executable folder holds the data files itself and can be written (a
//   complete program folder copied into a prefix). Writability alone cannot decide: root
//   writes everywhere, and a user installs into ~/.local;
// - anything else is portable in the executable folder.
// An XDG variable counts only when it holds an absolute path; unset, empty or relative, the
// default ($HOME/.config, $HOME/.local/state, /tmp/zonari-<uid>) applies.
TProgramLayout DecideProgramLayout(const TLayoutInput& input);

// The running system's input and layout, looked up now.
TLayoutInput DetectLayoutInput();
TProgramLayout DetectProgramLayout();

// The process's layout, looked up at the first call and fixed afterwards. An installed
// layout's configuration folder is created then.
const TProgramLayout& ProgramLayout();
