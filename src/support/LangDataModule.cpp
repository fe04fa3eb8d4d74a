#include "support/LangDataModule.h"

#include "common/ProgramFolders.h"
#include "support/ActiveVeltaLanguage.h"
#include "support/MainLangTexts.h"

#include <filesystem>

namespace {

std::unique_ptr<TLangDataModule>& Instance() {
    static std::unique_ptr<TLangDataModule> instance;
    return instance;
}

} // namespace

TLangDataModule::TLangDataModule() : FMainLang(&FDispatcher.Container(MainLangContainerName)) {
    AddMainLangBuiltIns(*FMainLang);
}

TLangDataModule::TLangDataModule(const std::string& langFolder, int activeLanguage)
    : FMainLang(&FDispatcher.Container(MainLangContainerName)) {
    AddMainLangBuiltIns(*FMainLang);
    FLangFilePath = langFolder + LangFileName;
    try {
        std::error_code ec;
        if (std::filesystem::is_regular_file(FLangFilePath, ec)) {
            FDispatcher.SetFileName(FLangFilePath);
            FDispatcher.LoadAllFromFile();
            FDispatcher.SetActiveLanguage(activeLanguage);
        }
    } catch (...) {
        // A broken language file leaves the built-in texts in force, without a message.
    }
}

TLangDataModule& TLangDataModule::GetInstance() {
    auto& instance = Instance();
    if (!instance) {
        instance = std::make_unique<TLangDataModule>();
    }
    return *instance;
}

TLangDataModule& TLangDataModule::CreateInstance(const std::string& langFolder,
                                                 int activeLanguage) {
    auto& instance = Instance();
    instance = std::make_unique<TLangDataModule>(langFolder, activeLanguage);
    return *instance;
}

TLangDataModule& TLangDataModule::CreateInstance() {
    return CreateInstance(TProgramFolders::Instance().LangFolder(),
                          TActiveVeltaLanguage::GetActiveLanguage());
}

void TLangDataModule::ReleaseInstance() {
    Instance().reset();
}

void TLangDataModule::SetLangFilePath(const std::string& path) {
    if (path != FLangFilePath) {
        FLangFilePath = path;
    }
}

std::string TLangDataModule::GetTextOrDefault(const std::string& silangID) const {
    return FMainLang->GetTextOrDefault(silangID);
}

std::string TLangDataModule::GetDeviceNameByType(int DeviceType) const {
    std::string text = FMainLang->GetExactText(LEK_String, "device_" + std::to_string(DeviceType),
                                               FDispatcher.ActiveLanguage());
    return text.empty() ? unknownDevice() : text;
}

std::string TLangDataModule::GetMask(int number) const {
    return GetTextOrDefault("mask_" + std::to_string(number));
}

std::string TLangDataModule::ElementTypeToString(std::int16_t elementType) const {
    switch (elementType) {
    case 3:
    case 8:
    case 9:
    case 30:
    case 2045:
        return GetTextOrDefault("element_type_" + std::to_string(elementType));
    default:
        return GetTextOrDefault("element_type_unknown");
    }
}

std::string TLangDataModule::Error10ToString(int error) const {
    // Code 1 of the line engine's error codes is "no contact with the device".
    return GetTextOrDefault(error == 1 ? "value_no_contact" : "value_unsupported");
}

std::string TLangDataModule::LineTypeToLocaleString(int lineType) const {
    // LT_Preset, LT_RS, LT_Ethernet
    if (lineType < 0 || lineType > 2) {
        return {};
    }
    return GetTextOrDefault("line_type_" + std::to_string(lineType));
}

std::string TLangDataModule::ProtocolTypeToString(int protocol) const {
    // PT_Velta, PT_VeltaPro, PT_Velta2
    if (protocol < 0 || protocol > 2) {
        return {};
    }
    return GetTextOrDefault("protocol_" + std::to_string(protocol));
}

std::string TLangDataModule::TranslateHTTPErrorConnection(int aErrorCode, bool aProxyEnable) const {
    // 11001 is "host not found": the host at fault may be the proxy.
    if (aErrorCode == 11001) {
        return GetTextOrDefault(aProxyEnable ? "ERRCON_11001_1" : "ERRCON_11001_0");
    }
    return GetTextOrDefault("ERRCON_" + std::to_string(aErrorCode));
}

std::string TLangDataModule::unknownEvent() const {
    return GetTextOrDefault("unknown_event");
}
std::string TLangDataModule::unknownState() const {
    return GetTextOrDefault("unknown_state");
}
std::string TLangDataModule::unknownValue() const {
    return GetTextOrDefault("value_unknown");
}
std::string TLangDataModule::unsupported() const {
    return GetTextOrDefault("value_unsupported");
}
std::string TLangDataModule::notReadyNow() const {
    return GetTextOrDefault("value_not_ready");
}
