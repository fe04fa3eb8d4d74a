#include "local/AppLifetime.h"

#include "common/ProgramFolders.h"
#include "core/DeviceController.h"
#include "core/ItemNotFound.h"
#include "descriptions/DescriptionKeys.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "support/ActiveVeltaLanguage.h"
#include "support/IniSettings.h"
#include "support/LangDataModule.h"

#include <filesystem>

namespace {

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string WithPath(const std::string& format, const std::string& path) {
    std::string text = format;
    const auto at = text.find("%s");
    if (at != std::string::npos) {
        text.replace(at, 2, path);
    }
    return text;
}

} // namespace

void CreateLanguageModule() {
    TActiveVeltaLanguage::ReadFromCommonConfig();
    TLangDataModule::CreateInstance();
}

TAppEnvironment ProgramEnvironment() {
    TAppEnvironment env;
    TProgramFolders& folders = TProgramFolders::Instance();
    env.LangFolder = folders.LangFolder();
    env.StorageFolder = folders.XmlFolder();
    env.LastLinesPath = ProgramLayout().ConfigFolder + LastLinesFileName;
    env.StateFolder = ProgramLayout().ShareFolder;
    env.Controller = &TDeviceController::GetController();
    env.Settings = &TIniSettings::GetInstance();
    env.Storage = &TStorage::GetInstance();
    // The keys are settings; the built-in texts open the shipped files.
    env.StorageKeyText = env.Settings->StorageKeyText(DefaultStorageKeyText);
    env.StateFileKeyText = env.Settings->StateFileKeyText(DefaultStateFileKeyText);
    return env;
}

TAppLifetime::TAppLifetime(TAppEnvironment environment) : FEnv(std::move(environment)) {}

bool TAppLifetime::CheckDataFiles() {
    // One box at most: the storage file is not looked at when the language file is missing.
    for (const std::string& path : {FEnv.LangFolder + TLangDataModule::LangFileName,
                                    FEnv.StorageFolder + std::string("zonari.bin")}) {
        if (!FileExists(path)) {
            if (FEnv.ShowMessage) {
                FEnv.ShowMessage(
                    SMK_Error,
                    WithPath(TLangDataModule::GetInstance().GetTextOrDefault(FileNotFoundKey),
                             path));
            }
            return false;
        }
    }
    return true;
}

bool TAppLifetime::LoadStorage() {
    bool loaded = false;
    // A second start in the same process (a test, a restarted demo) must not meet the
    // tables of the first.
    FEnv.Storage->Clear();
    try {
        loaded =
            LoadStorageFile(FEnv.StorageFolder + "zonari.bin", *FEnv.Storage, FEnv.StorageKeyText);
    } catch (...) {
        loaded = false;
    }
    if (!loaded && FEnv.ShowMessage) {
        FEnv.ShowMessage(SMK_Warning,
                         TLangDataModule::GetInstance().GetTextOrDefault(StorageDamagedKey));
    }
    return loaded;
}

bool TAppLifetime::Start() {
    if (FState != AS_NotStarted) {
        return FState == AS_Running;
    }
    // Event and state texts; a missing file leaves the tables empty, which is no failure.
    if (!FEnv.StateFolder.empty()) {
        TStateParser::Init(FEnv.StateFolder,
                           TStateFileKeys{FEnv.StorageKeyText, FEnv.StateFileKeyText});
    }
    if (!CheckDataFiles() || !LoadStorage()) {
        FState = AS_StartFailed;
        return false;
    }
    TDeviceController& controller = *FEnv.Controller;
    std::unique_ptr<ITreeDevice> local = FEnv.MakeLocalDataSource(controller.GetFreeId());
    if (!local || !controller.AddAdapter(local)) {
        FState = AS_StartFailed;
        return false;
    }
    FState = AS_Running;
    if (FEnv.UseLastLines && FEnv.Settings->LastParamAutoLoad()) {
        const std::string lastLines = FEnv.Settings->LinesInfo();
        if (!lastLines.empty() && FileExists(lastLines)) {
            // Lines that cannot be opened now are simply missing; nothing is reported.
            controller.LoadConfigFromFile(lastLines);
        }
    }
    return true;
}

ITreeDevice* TAppLifetime::LocalDataSource() const {
    if (FState != AS_Running) {
        return nullptr;
    }
    try {
        return FEnv.Controller->AdapterByID(0);
    } catch (const EItemNotFound&) {
        return nullptr;
    }
}

void TAppLifetime::Close(const std::function<void()>& removeListeners) {
    if (FState == AS_Closed) {
        return;
    }
    if (FEnv.UseLastLines) {
        TIniSettings& settings = *FEnv.Settings;
        if (settings.LastParamAutoLoad()) {
            // After a failed start there is nothing to save, and saving would replace the
            // user's last lines with an empty set.
            if (FState == AS_Running) {
                settings.SetLinesInfo(FEnv.LastLinesPath);
                // Silent at close; a failed write keeps the previous file whole.
                FEnv.Controller->SaveConfigToFile(FEnv.LastLinesPath);
            }
        } else {
            settings.SetOption(SO_ColorEnable, false);
            settings.SetOption(SO_DeviceTypeUpdate, false);
            settings.SetLinesInfo("");
        }
    }
    if (removeListeners) {
        removeListeners();
    }
    FEnv.Controller->clear();
    FState = AS_Closed;
}

void TAppLifetime::Destroy(const std::function<void()>& writeWindowState) {
    TIniSettings& settings = *FEnv.Settings;
    if (settings.DontSave()) {
        std::error_code ec;
        std::filesystem::remove(settings.SettingsFilePath(), ec);
    } else if (writeWindowState) {
        writeWindowState();
    }
}
