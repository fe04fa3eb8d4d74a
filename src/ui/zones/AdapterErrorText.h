#pragma once
// The text of the box the zone selection window shows when a data source reports an error.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The error id a data source reports for a device that is no hub of the expected type.
inline constexpr std::int32_t NotAHubErrorId = 56;

struct TAdapterErrorInput {
    std::int32_t ErrorId = 0;
    std::string ErrorText;
    // Set while the data source still exists: its name, and for a network hub the display
    // name of its hub type.
    std::optional<std::string> SourceName;
    std::optional<std::string> HubTypeName;
};

// `notHubFormat` is the "%s ... %s" text for a device that is no hub; `translate` gives the
// text of a connection error code (empty when there is none). `connectionHint`, what the
// user can do about it, follows the text of an error that kept the connection from being
// made (refused, timed out, reset, address unknown, network unreachable).
std::string AdapterErrorText(const TAdapterErrorInput& input, const std::string& notHubFormat,
                             const std::function<std::string(std::uint32_t)>& translate,
                             const std::string& connectionHint = {});
