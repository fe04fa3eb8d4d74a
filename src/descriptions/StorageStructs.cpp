#include "descriptions/StorageStructs.h"

#include "common/AssertionFailure.h"
#include "common/JsonFormat.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace {

// Every rule the document breaks ends the load through this exception.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("storage document: " + what);
}

const json& Member(const json& object, const char* key) {
    if (!object.is_object()) {
        Fail("object expected");
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        Fail(std::string("missing \"") + key + "\"");
    }
    return *it;
}

const json& ArrayMember(const json& object, const char* key) {
    const json& value = Member(object, key);
    if (!value.is_array()) {
        Fail(std::string("\"") + key + "\" is not an array");
    }
    return value;
}

std::int64_t IntegerMember(const json& object, const char* key, std::int64_t min,
                           std::int64_t max) {
    const json& value = Member(object, key);
    std::int64_t v = 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            Fail(std::string("\"") + key + "\" out of range");
        }
        v = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        v = value.get<std::int64_t>();
    } else {
        Fail(std::string("\"") + key + "\" is not an integer");
    }
    if (v < min || v > max) {
        Fail(std::string("\"") + key + "\" out of range");
    }
    return v;
}

constexpr std::int64_t MaxU32 = std::numeric_limits<std::uint32_t>::max();

// A number whose range is checked where it is used. Beyond 32 bits it is held at the
// nearest 32-bit bound, which lies outside every such range as well.
std::int32_t NumberMember(const json& object, const char* key) {
    constexpr std::int64_t min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
    const json& value = Member(object, key);
    if (value.is_number_unsigned()) {
        return static_cast<std::int32_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), max));
    }
    if (!value.is_number_integer()) {
        Fail(std::string("\"") + key + "\" is not an integer");
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value.get<std::int64_t>(), min, max));
}

bool IsByte(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= 255;
    }
    const auto v = value.get<std::int64_t>();
    return v >= 0 && v <= 255;
}

std::string OptionalName(const json& object) {
    const auto it = object.find("name");
    if (it != object.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return {};
}

TParamDescriptor LoadParamDescriptor(const json& j) {
    TParamDescriptor d;
    const json& name = Member(j, "name");
    if (!name.is_string()) {
        Fail("parameter \"name\" is not a string");
    }
    d.NameSilangID = name.get<std::string>();
    d.ElementParamType = NumberMember(j, "type");
    // Only the literal true makes a base row; "true" as a string does not.
    const json& isDefault = Member(j, "default");
    d.IsDefault = isDefault.is_boolean() && isDefault.get<bool>();
    for (const json& p : ArrayMember(j, "params")) {
        if (!p.is_number_integer()) {
            Fail("command parameter is not an integer");
        }
        d.ElementParamsAreBytes = d.ElementParamsAreBytes && IsByte(p);
        if (d.ElementParamsAreBytes) {
            d.ElementParams.push_back(static_cast<std::uint8_t>(p.get<std::int64_t>()));
        }
    }
    if (!d.ElementParamsAreBytes) {
        d.ElementParams.clear();
    }
    return d;
}

std::unique_ptr<TElementBlock> LoadBlock(const json& j) {
    auto block = std::make_unique<TElementBlock>();
    block->FID = static_cast<std::uint32_t>(IntegerMember(j, "id", 0, MaxU32));
    block->FName = OptionalName(j);
    for (const json& v : ArrayMember(j, "elements")) {
        const auto version = static_cast<std::uint32_t>(IntegerMember(v, "version", 0, MaxU32));
        std::vector<TParamDescriptor> rows;
        for (const json& p : ArrayMember(v, "elements")) {
            rows.push_back(LoadParamDescriptor(p));
        }
        if (!block->FParamVersion.emplace(version, std::move(rows)).second) {
            Fail("block " + std::to_string(block->FID) + ": repeated version");
        }
    }
    return block;
}

std::unique_ptr<TStorageInternalTable> LoadTable(const json& j) {
    auto table = std::make_unique<TStorageInternalTable>();
    table->FID = static_cast<std::uint32_t>(IntegerMember(j, "id", 0, MaxU32));
    for (const json& b : ArrayMember(j, "elements")) {
        auto block = LoadBlock(b);
        const auto id = block->FID;
        if (!table->FTypeElementMap.emplace(id, std::move(block)).second) {
            Fail("table " + std::to_string(table->FID) + ": repeated block " + std::to_string(id));
        }
    }
    return table;
}

TElementDescriptor LoadElementDescriptor(const json& j) {
    TElementDescriptor d;
    d.ID = static_cast<std::uint32_t>(IntegerMember(j, "id", 0, MaxU32));
    d.ElementType = NumberMember(j, "type");
    d.ParamSetID = static_cast<std::int32_t>(
        IntegerMember(j, "table", std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max()));
    d.MaxCmdLevel = static_cast<ECMDType>(NumberMember(j, "level"));
    d.NameSilangID = OptionalName(j);
    return d;
}

std::unique_ptr<TStorageInternalDevice> LoadDevice(const json& j) {
    auto device = std::make_unique<TStorageInternalDevice>();
    device->FID = static_cast<std::uint32_t>(IntegerMember(j, "id", 0, MaxU32));
    for (const json& v : ArrayMember(j, "elements")) {
        const auto version = static_cast<std::uint32_t>(IntegerMember(v, "version", 0, MaxU32));
        std::vector<TElementDescriptor> elements;
        for (const json& e : ArrayMember(v, "elements")) {
            elements.push_back(LoadElementDescriptor(e));
        }
        if (!device->FVersionMap.emplace(version, std::move(elements)).second) {
            Fail("device " + std::to_string(device->FID) + ": repeated version");
        }
    }
    return device;
}

// Greatest stored version not greater than the requested one (unsigned comparison).
template <typename Map>
typename Map::const_iterator BestVersion(const Map& versions, std::uint32_t requested) {
    auto it = versions.upper_bound(requested);
    if (it == versions.begin()) {
        return versions.end();
    }
    return std::prev(it);
}

} // namespace

TStorage& TStorage::GetInstance() {
    static TStorage instance;
    return instance;
}

void TStorage::Clear() {
    FDeviceList.clear();
    FParamList.clear();
}

bool TStorage::LoadFromStream(std::istream& stream) {
    try {
        stream.seekg(0);
        std::string document((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
        return LoadFromText(document);
    } catch (...) {
        return false;
    }
}

bool TStorage::LoadFromText(std::string_view document) {
    try {
        const json root = json::parse(document.begin(), document.end());
        if (!root.is_object()) {
            return false;
        }
        for (const json& t : ArrayMember(root, "params")) {
            auto table = LoadTable(t);
            const auto id = table->FID;
            if (!FParamList.emplace(id, std::move(table)).second) {
                Fail("repeated table " + std::to_string(id));
            }
        }
        for (const json& d : ArrayMember(root, "devices")) {
            auto device = LoadDevice(d);
            const auto id = device->FID;
            if (!FDeviceList.emplace(id, std::move(device)).second) {
                Fail("repeated device " + std::to_string(id));
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TStorage::IsSupportedDevice(std::int32_t deviceType) const {
    return deviceType >= 0 && FDeviceList.contains(static_cast<std::uint32_t>(deviceType));
}

const std::vector<TElementDescriptor>& TStorage::GetElementList(std::int32_t deviceType,
                                                                std::int32_t deviceVersion) const {
    static const std::vector<TElementDescriptor> none;
    if (deviceType < 0) {
        return none;
    }
    const auto device = FDeviceList.find(static_cast<std::uint32_t>(deviceType));
    if (device == FDeviceList.end()) {
        return none;
    }
    const auto& versions = device->second->FVersionMap;
    const auto best = BestVersion(versions, static_cast<std::uint32_t>(deviceVersion));
    return best == versions.end() ? none : best->second;
}

const TElementBlock* TStorage::FindBlock(std::int32_t paramTable, std::int32_t paramID) const {
    if (paramTable < 0 || paramID < 0) {
        return nullptr;
    }
    const auto table = FParamList.find(static_cast<std::uint32_t>(paramTable));
    if (table == FParamList.end()) {
        return nullptr;
    }
    const auto block = table->second->FTypeElementMap.find(static_cast<std::uint32_t>(paramID));
    return block == table->second->FTypeElementMap.end() ? nullptr : block->second.get();
}

bool TStorage::ContainsParam(std::int32_t paramTable, std::int32_t paramID) const {
    return FindBlock(paramTable, paramID) != nullptr;
}

const std::vector<TParamDescriptor>& TStorage::GetParamList(std::int32_t paramTable,
                                                            std::int32_t paramID,
                                                            std::int32_t paramVersion) const {
    static const std::vector<TParamDescriptor> none;
    const TElementBlock* block = FindBlock(paramTable, paramID);
    if (block == nullptr) {
        return none;
    }
    const auto requested = static_cast<std::uint32_t>(paramVersion < 0 ? 0 : paramVersion);
    const auto best = BestVersion(block->FParamVersion, requested);
    ZAssert(best != block->FParamVersion.end(), "StorageStructs", 518);
    return best->second;
}

const std::string& TStorage::GetParamNameID(std::int32_t paramTable, std::int32_t paramID) const {
    static const std::string none;
    const TElementBlock* block = FindBlock(paramTable, paramID);
    return block == nullptr ? none : block->FName;
}

std::string TStorage::FormatJSON(std::string_view aJSON, int aIndent) {
    return FormatJsonText(aJSON, aIndent);
}
