#pragma once
// TLangDataModule: the main language module. It owns the language switch and with it the
// container of every window, holds the device model's own texts ("TLangDataModule"), and
// turns model values (device types, element types, blink patterns, connection errors)
// into texts. One instance for the process, made before any window; used from the main
// thread only (it takes no lock).

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

class TLangDataModule {
public:
    // The language file of the module, looked for in the language folder.
    static constexpr const char* LangFileName = "zonari.sib";

    // Built-in texts only, language 1.
    TLangDataModule();
    // Loads `langFolder` + "zonari.sib" when it exists and switches to `activeLanguage`.
    // The folder text ends with its separator; the file name is appended as it stands.
    // Any failure while loading or switching leaves the built-in texts in force.
    TLangDataModule(const std::string& langFolder, int activeLanguage);
    TLangDataModule(const TLangDataModule&) = delete;
    TLangDataModule& operator=(const TLangDataModule&) = delete;

    // The process-wide module. Until CreateInstance runs it is a module with the
    // built-in texts only, so that code and tests below the windows can look texts up.
    static TLangDataModule& GetInstance();
    // Replaces the process-wide module; references to the previous one become invalid.
    static TLangDataModule& CreateInstance(const std::string& langFolder, int activeLanguage);
    // The program's own: the language folder of the program folders and the active
    // language of TActiveVeltaLanguage (read from the common configuration file before).
    static TLangDataModule& CreateInstance();
    static void ReleaseInstance();

    TLangContainer& MainLang() { return *FMainLang; }
    const TLangContainer& MainLang() const { return *FMainLang; }
    TLangDispatcher& MainLangDispatcher() { return FDispatcher; }
    const TLangDispatcher& MainLangDispatcher() const { return FDispatcher; }

    const std::string& LangFilePath() const { return FLangFilePath; }
    void SetLangFilePath(const std::string& path);

    // Text of a string key in the active language, else language 1, else empty.
    std::string GetTextOrDefault(const std::string& silangID) const;
    // Text of "device_<type>" in the active language only, else the unknown-device text.
    std::string GetDeviceNameByType(int DeviceType) const;
    // Text of "mask_<number>".
    std::string GetMask(int number) const;
    std::string ElementTypeToString(std::int16_t elementType) const;
    // "No contact" for code 1 of the line engine's error codes, "not supported" otherwise.
    std::string Error10ToString(int error) const;
    // Texts of the line types and protocols; empty for a value outside the enumeration.
    std::string LineTypeToLocaleString(int lineType) const;
    std::string ProtocolTypeToString(int protocol) const;
    // Text of a hub connection error code; empty for a code without an entry.
    std::string TranslateHTTPErrorConnection(int aErrorCode, bool aProxyEnable) const;

    // The enumerations of the line and error types pass as their numbers.
    template <typename E>
    requires std::is_enum_v<E> std::string Error10ToString(E error)
    const { return Error10ToString(static_cast<int>(error)); }
    template <typename E>
    requires std::is_enum_v<E> std::string LineTypeToLocaleString(E lineType)
    const { return LineTypeToLocaleString(static_cast<int>(lineType)); }
    template <typename E>
    requires std::is_enum_v<E> std::string ProtocolTypeToString(E protocol)
    const { return ProtocolTypeToString(static_cast<int>(protocol)); }

    // The unknown-device text in the active language.
    std::string unknownDevice() const { return GetTextOrDefault("unknown_device"); }
    std::string unknownEvent() const;
    std::string unknownState() const;
    std::string unknownValue() const;
    std::string unsupported() const;
    std::string notReadyNow() const;

private:
    TLangDispatcher FDispatcher;
    TLangContainer* FMainLang;
    std::string FLangFilePath;
};
