#pragma once
// TAppLifetime: how the program comes up and goes down, apart from its windows. Start
// checks the two data files, loads the storage, registers the local data source as data
// source 0 and reloads the last lines; Close saves the lines (or forgets them), lets the
// caller drop its listeners and clears the controller; Destroy writes or deletes the
// settings file. The desktop program and zonari-cli run the same steps.

#include "core/TreeDevice.h"
#include "descriptions/DescriptionKeys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDeviceController;
class TIniSettings;
class TStorage;

enum EStartMessageKind { SMK_Error = 0, SMK_Warning = 1 };

// Keys of the main language module's texts of the start-up boxes ("%s": the file's path).
inline constexpr const char* FileNotFoundKey = "start_file_not_found";
inline constexpr const char* StorageDamagedKey = "start_storage_damaged";

// The last-lines file: the settings file's name with ".lines", beside it.
inline constexpr const char* LastLinesFileName = "zonari.lines";

struct TAppEnvironment {
    std::string LangFolder;    // with a trailing "/"
    std::string StorageFolder; // description-data folder, with a trailing "/"
    std::string LastLinesPath; // where the last lines are saved at close
    std::string StateFolder;   // where the state description file lies; empty: not read
    // Key texts of the storage file (also version 01.01 of the state file) and of version
    // 02.01 of the state file.
    std::string StorageKeyText = DefaultStorageKeyText;
    std::string StateFileKeyText = DefaultStateFileKeyText;
    TDeviceController* Controller = nullptr;
    TIniSettings* Settings = nullptr;
    TStorage* Storage = nullptr;
    // Makes the local data source with the id the controller hands out.
    std::function<std::unique_ptr<ITreeDevice>(std::uint32_t id)> MakeLocalDataSource;
    // Shows a box with one OK button; the text is complete.
    std::function<void(EStartMessageKind kind, const std::string& text)> ShowMessage;
    // False for a run that must neither reload nor overwrite the user's last lines
    // (zonari-cli opens only the line it is given).
    bool UseLastLines = true;
};

// The program entry's first module: the active language from the common configuration
// file, then the language module with the language file of the program folders. Runs
// before the start sequence, which only checks that the file is there.
void CreateLanguageModule();

// The environment of this process: the program folders, the process-wide controller,
// settings store and storage, and the last-lines file in the program folder.
TAppEnvironment ProgramEnvironment();

class TAppLifetime {
public:
    enum EState { AS_NotStarted, AS_Running, AS_StartFailed, AS_Closed };

    explicit TAppLifetime(TAppEnvironment environment);

    // The start sequence. False when a data file is missing or the storage cannot be
    // loaded (the box has been shown; the caller ends the program).
    bool Start();
    // The close steps. `removeListeners` runs after the lines are saved and before the
    // controller is cleared. After a failed start the last-lines file and its setting are
    // left as they are: saving then would replace the user's lines with an empty set.
    // Without UseLastLines the settings are not touched at all.
    void Close(const std::function<void()>& removeListeners = {});
    // The destroy steps: the settings file is deleted when the store must not save,
    // otherwise `writeWindowState` runs.
    void Destroy(const std::function<void()>& writeWindowState = {});

    EState State() const { return FState; }
    // The data source registered as 0 by Start; nullptr before or after.
    ITreeDevice* LocalDataSource() const;
    const TAppEnvironment& Environment() const { return FEnv; }

private:
    bool CheckDataFiles();
    bool LoadStorage();

    TAppEnvironment FEnv;
    EState FState = AS_NotStarted;
};
