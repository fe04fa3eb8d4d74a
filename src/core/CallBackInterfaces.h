#pragma once
// The notification types shared by data sources, the controller, elements and windows.
// In the device events ID is the device's tree id and path its tree path; in the line and
// fast-search events ID is the line's tree id; in TOnDeviceAnswer ID is the command
// number the answer belongs to.

#include "common/StringBytes.h"
#include "core/Listener.h"

#include <cstdint>
#include <string>

class TDeviceElement;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

using TOnDeviceAnswer =
    TListener<void(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer)>;
using TOnAddNewElement =
    TListener<void(std::int32_t AdapterId, std::int32_t ID, std::int32_t deviceType,
                   const std::string& deviceVersion, const std::string& path)>;
using TOnDeviceEvent =
    TListener<void(std::int32_t AdapterId, const std::string& path, TDateTime datetime,
                   const std::string& description, const TStringBytes& RAWData)>;
using TOnFullUpdateElement = TListener<void(TDeviceElement* element)>;
using TOnLineUpdateEvent =
    TListener<void(std::int32_t AdapterId, std::int32_t ID, const std::string& path)>;
using TOnFastSearchEvent = TListener<void(std::int32_t AdapterId, std::int32_t ID,
                                          std::uint8_t CurrAddr, const std::string& path)>;
using TOnAdapterErrorEvent =
    TListener<void(std::int32_t aAdapterID, std::int32_t aErrID, const std::string& aError)>;
using TOnAdapterUpdateEvent = TListener<void(std::int32_t AdapterID, const std::string& path)>;
