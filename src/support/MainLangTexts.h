#pragma once
// The built-in (language 1, Russian) texts of the main language module "TLangDataModule":
// dialog captions, parameter names, generic element names, the values a row shows instead
// of a reading, line types and protocols, sensor state texts, blink patterns, connection
// errors and the error messages. Device model names (`device_N`)
// have no built-in text; they come with the language file.

#include <string>
#include <string_view>

class TLangContainer;

inline constexpr const char* MainLangContainerName = "TLangDataModule";

// Fills the container's built-in texts.
void AddMainLangBuiltIns(TLangContainer& container);

// Blink patterns: 32 positions, '1' on and '0' off, for pattern numbers 1..64; empty
// outside. From 3 on, every even pattern is the exact complement of the odd one before it.
std::string BlinkMaskPattern(int number);
// The built-in text of key "mask_<number>": label, then "●" for on and "○" for off.
std::string BlinkMaskText(int number);

// Key of a sensor state code (`ESensorStateCode`, bit number 0..15); empty outside.
std::string_view SensorStateCodeKey(int code);
