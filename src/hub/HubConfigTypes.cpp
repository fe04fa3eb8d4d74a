/*
 * Maps hub type names to EHubTypes by their position in HubTypeNames.
 */
#include "hub/HubConfigTypes.h"

#include "common/TextUtils.h"

std::optional<EHubTypes> FindHubType(std::string_view hardwareType) {
    for (std::size_t i = 0; i < HubTypeNames.size(); ++i) {
        if (SameTextIgnoringAsciiCase(hardwareType, HubTypeNames[i])) {
            return static_cast<EHubTypes>(i);
        }
    }
    return std::nullopt;
}

const char* HubTypeName(EHubTypes type) {
    // A value outside the table, such as 7, gets the first name, "KT80-HUB".
    return type < HubTypeNames.size() ? HubTypeNames[type] : HubTypeNames[0];
}
