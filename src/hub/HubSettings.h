#pragma once
// Settings of the hub connections in the settings file, section "Hub".

#include <cstdint>

class TIniSettings;

// "RequestTimeOut": milliseconds after which a raw device command the hub left unanswered
// fails (0: never). A missing, negative or non-numeric value gives the default.
inline constexpr const char* HubSettingsSection = "Hub";
inline constexpr const char* HubRequestTimeOutKey = "RequestTimeOut";
std::uint32_t HubRequestTimeOutMs(TIniSettings& settings);
