#include "core/SavedConfig.h"

#include "common/AssertionFailure.h"
#include "common/FileWrite.h"
#include "common/JsonFormat.h"
#include "core/DeviceController.h"

#include <fstream>
#include <iterator>
#include <sstream>

std::string SavedConfig::FormatConfigText(const TJson& adapters) {
    return FormatJsonText(adapters.dump(), 1);
}

bool TDeviceController::SaveConfigToFile(const std::string& fileName) {
    try {
        SavedConfig::TJson adapters = SavedConfig::TJson::array();
        for (const auto& [id, source] : FAdapterMap) {
            if (source->adpterType() == AT_HUB) {
                continue;
            }
            auto object = ITreeDevice::MakeJson(*source);
            if (!object) {
                return false;
            }
            adapters.push_back(std::move(*object));
        }
        return WriteFileAtomically(fileName, SavedConfig::FormatConfigText(adapters));
    } catch (...) {
        return false;
    }
}

void TDeviceController::ResetToLocalDataSource() {
    FSelectedList.clear();
    std::vector<std::int32_t> others;
    for (const auto& [id, source] : FAdapterMap) {
        if (id != 0) {
            others.push_back(id);
        }
    }
    for (const std::int32_t id : others) {
        deleteAdapter(id);
    }
    const auto local = FAdapterMap.find(0);
    if (local != FAdapterMap.end()) {
        local->second->clear();
    }
}

bool TDeviceController::LoadConfigFromFile(const std::string& fileName) {
    ResetToLocalDataSource();

    std::string text;
    {
        std::ifstream in(fileName, std::ios::binary);
        if (in) {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    const auto document = SavedConfig::TJson::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return false;
    }
    bool allLoaded = true;
    for (const auto& element : document) {
        if (!element.is_object()) {
            return false;
        }
        const auto id = element.find("id");
        const auto lines = element.find("lines");
        if (id == element.end() || !id->is_number_integer() || lines == element.end() ||
            !lines->is_array()) {
            allLoaded = false;
            continue;
        }
        try {
            // Only the local data source is saved; hubs are not read back.
            ZAssert(id->get<std::int64_t>() == 0, "DeviceController", 525, "не поддержано");
            const auto local = FAdapterMap.find(0);
            if (local == FAdapterMap.end() || !local->second->loadLineFromJson(*lines)) {
                allLoaded = false;
            }
        } catch (...) {
            allLoaded = false;
        }
    }
    return allLoaded;
}
