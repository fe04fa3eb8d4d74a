#pragma once
// Texts of the device model that the user sees. Each is looked up in the text catalogue
// by key with the built-in Russian text as the fall-back; until the catalogue installs
// its lookup (SetCoreTextLookup) the built-in text is used.

#include <functional>
#include <string>

using TCoreTextLookup =
    std::function<std::string(const std::string& key, const std::string& builtIn)>;

// Installs the catalogue's lookup; an empty function restores the built-in texts.
void SetCoreTextLookup(TCoreTextLookup lookup);
std::string CoreText(const std::string& key, const std::string& builtIn);

// "прибор в режиме загрузчика": shown after the firmware version of a device in loader mode.
std::string DeviceInLoadModeText();

// Shown instead of every value of an element whose connection is lost.
inline constexpr const char* ElementLinkLostText = "связь потеряна";
