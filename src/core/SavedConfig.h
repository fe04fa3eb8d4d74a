#pragma once
// The saved configuration: a JSON array with one adapter object per data source, laid out
// one token per line with an indent of one blank, UTF-8 with CR LF. Written and read by
// TDeviceController::SaveConfigToFile / LoadConfigFromFile.

#include <nlohmann/json.hpp>
#include <string>

namespace SavedConfig {

using TJson = nlohmann::ordered_json;

// The file's text for an array of adapter objects.
std::string FormatConfigText(const TJson& adapters);

} // namespace SavedConfig
