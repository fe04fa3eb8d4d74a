/*
 * Turns the hub's JSON answers into the configuration records. Member looks a key up only in an
 * object, and NumberAs converts a JSON number to the wanted integer type or yields nothing when it
 * is out of range or has a fraction. The Take overloads write a field only when the member is
 * there with the right type, so every other field keeps what it held. Ports, devices and buses
 * start from their defaults (a bus from copied default timings and options), while hub info,
 * timings and options are merged into the caller's record in place.
 */
#include "hub/HubConfigJson.h"

#include <cmath>
#include <limits>

namespace {

// A value that is not an object counts as having no members.
const THubJson* Member(const THubJson& obj, const char* key) {
    if (!obj.is_object()) {
        return nullptr;
    }
    const auto found = obj.find(key);
    return found == obj.end() ? nullptr : &*found;
}

template <class T> std::optional<T> NumberAs(const THubJson* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    // The unsigned branch checks only the top: for uint32, 4294967295 is taken and 4294967296
    // refused.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(v);
    }
    // For an unsigned T the least bound is 0, so a deviceId of -1 yields nothing.
    if (value->is_number_integer()) {
        const auto v = value->get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(v);
    }
    // The bounds as doubles are exact: the least value and one past the greatest.
    const double v = value->get<double>();
    // Only whole finite floats pass: 7.0 gives 7, while 7.5 and NaN give nothing. For int32 the
    // top bound is 2^31 = 2147483648, so 2147483647.0 passes and 2147483648.0 does not.
    if (!std::isfinite(v) || std::trunc(v) != v ||
        v < static_cast<double>(std::numeric_limits<T>::min()) ||
        v >= std::ldexp(1.0, std::numeric_limits<T>::digits)) {
        return std::nullopt;
    }
    return static_cast<T>(v);
}

void Take(const THubJson& obj, const char* key, std::int32_t& out) {
    if (const auto v = HubJsonInt(obj, key)) {
        out = *v;
    }
}

void Take(const THubJson& obj, const char* key, bool& out) {
    if (const auto v = HubJsonBool(obj, key)) {
        out = *v;
    }
}

void Take(const THubJson& obj, const char* key, std::string& out) {
    if (auto v = HubJsonString(obj, key)) {
        out = std::move(*v);
    }
}

} // namespace

std::optional<std::int64_t> HubJsonUnixSeconds(const THubJson& obj, const char* key) {
    const auto seconds = NumberAs<std::int64_t>(Member(obj, key));
    // A negative or too-late time counts as missing, so 253402300800 yields nothing.
    if (!seconds || *seconds < 0 || *seconds > HubLastUnixSecond) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<std::int32_t> HubJsonInt(const THubJson& obj, const char* key) {
    return NumberAs<std::int32_t>(Member(obj, key));
}

std::optional<std::uint32_t> HubJsonUInt(const THubJson& obj, const char* key) {
    return NumberAs<std::uint32_t>(Member(obj, key));
}

std::optional<bool> HubJsonBool(const THubJson& obj, const char* key) {
    const THubJson* value = Member(obj, key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::string> HubJsonString(const THubJson& obj, const char* key) {
    const THubJson* value = Member(obj, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<THubPortType> ReadHubPort(const THubJson& item) {
    const auto id = HubJsonInt(item, "id");
    // An id of -1 is treated like a missing id.
    if (!id || *id == -1) {
        return std::nullopt;
    }
    THubPortType port;
    port.Id = *id;
    Take(item, "active", port.active);
    Take(item, "type", port.pType);
    Take(item, "owner", port.owner);
    return port;
}

std::optional<THubBusType> ReadHubBus(const THubJson& item, const TBubBusTimings& defTimings,
                                      const TBusOptions& defOptions) {
    const auto id = HubJsonInt(item, "id");
    if (!id || *id == -1) {
        return std::nullopt;
    }
    THubBusType bus;
    bus.Id = *id;
    Take(item, "active", bus.active);
    Take(item, "protocol", bus.protocol);
    Take(item, "transport", bus.transport);
    Take(item, "baudRate", bus.baudRate);
    // Defaults are copied first, so members missing inside "timing" or "options" keep them; a
    // non-object "timing" leaves all defaults.
    bus.Timings = defTimings;
    if (const THubJson* timing = Member(item, "timing"); timing && timing->is_object()) {
        ReadHubTimings(*timing, bus.Timings);
    }
    bus.options = defOptions;
    if (const THubJson* options = Member(item, "options"); options && options->is_object()) {
        ReadHubOptions(*options, bus.options);
    }
    return bus;
}

std::optional<THubDeviceItem> ReadHubDeviceItem(const THubJson& item) {
    auto path = HubJsonString(item, "path");
    const auto id = HubJsonUInt(item, "deviceId");
    // An empty path is refused like a missing one.
    if (!path || path->empty() || !id) {
        return std::nullopt;
    }
    THubDeviceItem device;
    device.deviceId = *id;
    device.path = std::move(*path);
    Take(item, "type", device.type);
    Take(item, "firmware", device.firmware);
    Take(item, "active", device.active);
    Take(item, "storeInDB", device.storeInDB);
    // The database type and firmware are read only when storeInDB came true; otherwise they stay
    // -1.
    if (device.storeInDB) {
        Take(item, "dbType", device.dbType);
        Take(item, "dbFirmware", device.dbFirmware);
    }
    return device;
}

bool ReadHubInfo(const THubJson& result, THubInfo& info) {
    // build_date is a decimal string of Unix seconds, and the whole string must be an in-range
    // number, else 0 seconds is used. "12345" converts, "12x" (2 of 3 characters used) and "abc"
    // (stoll throws) give 0. A missing build_date leaves the date as it was.
    if (const auto date = HubJsonString(result, "build_date")) {
        std::int64_t seconds = 0;
        try {
            std::size_t used = 0;
            seconds = std::stoll(*date, &used);
            if (used != date->size() || seconds < 0 || seconds > HubLastUnixSecond) {
                seconds = 0;
            }
        } catch (...) {
            seconds = 0;
        }
        info.build_date = UtcToLocal(UnixToDateTime(seconds));
    }
    Take(result, "hardware_type", info.hd_type);
    Take(result, "hardware_version", info.hd_ver);
    const auto serial = HubJsonString(result, "serial_number");
    // An empty serial still overwrites the stored one but makes the result false.
    if (serial) {
        info.serial_num = *serial;
    }
    Take(result, "software_version", info.sw_ver);
    Take(result, "recovery", info.recovery);
    return serial && !serial->empty();
}

void ReadHubTimings(const THubJson& result, TBubBusTimings& timings) {
    Take(result, "ack_pause", timings.tm1);
    Take(result, "broadcast_pause", timings.tm2);
    Take(result, "request_command", timings.tm3);
    Take(result, "request_event", timings.tm4);
    Take(result, "session_pause", timings.tm5);
}

void ReadHubOptions(const THubJson& result, TBusOptions& options) {
    Take(result, "enableLogging", options.enableLogging);
    Take(result, "enableCrypto", options.enableCrypto);
    Take(result, "noAnswerCountAllow", options.noAnswerCountAllow);
    Take(result, "enableRelay", options.enableRelay);
}
