/*
 * Reads the hub request time-out from the settings file, giving the transport's default when the
 * stored value is negative or not read.
 */
#include "hub/HubSettings.h"

#include "hub/HubTransport.h"
#include "support/IniSettings.h"

std::uint32_t HubRequestTimeOutMs(TIniSettings& settings) {
    const int fallback = static_cast<int>(THubTransport::DefaultRequestTimeOutMs);
    const int value =
        settings.Ini().ReadInteger(HubSettingsSection, HubRequestTimeOutKey, fallback);
    return value < 0 ? THubTransport::DefaultRequestTimeOutMs : static_cast<std::uint32_t>(value);
}
