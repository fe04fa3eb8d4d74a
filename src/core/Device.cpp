#include "core/Device.h"

#include "common/AssertionFailure.h"
#include "core/CoreTexts.h"
#include "core/DeviceController.h"

#include <vector>

void TDeviceStaticInfo::Assign(const TDeviceStaticInfo& other) {
    FMonitorVersion = other.FMonitorVersion;
    FConfigVersion = other.FConfigVersion;
    FConfigMinVersion = other.FConfigMinVersion;
    FSubVersion = other.FSubVersion;
}

TDevice::TDevice(std::uint32_t treeID, ITreeInterface* parent, std::int32_t DeviceID,
                 std::int32_t AdapterID, std::int32_t DeviceType, TCatalogueText name,
                 std::string version)
    : ITreeInterface(treeID, parent), FAdapterID(AdapterID), FDeviceID(DeviceID),
      FDeviceType(DeviceType), FDeviceVersion(std::move(version)), FName(std::move(name)) {
    FisLost = true;
}

TDevice::~TDevice() = default;

std::string TDevice::name() const {
    const std::string version =
        FLoaderMode ? FDeviceVersion + " - " + DeviceInLoadModeText() + "!" : FDeviceVersion;
    return FName.Text() + " (" + version + ")";
}

void TDevice::SetisLost(bool value) {
    FisLost = value;
    for (const auto& child : FList) {
        // Elements, the most of the children, are no devices: no cast is tried on them.
        auto* device = child->level() == TEL_Device ? dynamic_cast<TDevice*>(child.get()) : nullptr;
        if (device != nullptr) {
            device->SetisLost(FisLost || device->isLost());
        } else {
            child->SetisLost(FisLost);
        }
    }
    if (FisLost && FElemetSearchState > dessMustSearch) {
        FElemetSearchState = dessSearched;
    }
}

bool TDevice::AddChildDevice(std::unique_ptr<TDevice>& child) {
    if (!child || FDeviceType != 0) {
        return false;
    }
    AddChild(std::move(child));
    return true;
}

TDeviceElement* TDevice::AddElement(std::unique_ptr<TDeviceElement> element) {
    ZAssert(element != nullptr, "Device", 241, "bad device element");
    element->SetID(FAdapterID, FDeviceID);
    auto* added = static_cast<TDeviceElement*>(AddChild(std::move(element)));
    if (added->ElementType() == DynamicElementType) {
        added->SetisLost(FisLost);
        added->SetOnDeviceCallback(TDeviceElementCallBack::Bind(this, &TDevice::ElementCallback));
        FElemetSearchState = dessMustSearch;
        ++FSearchElementCount;
    } else if (!added->IsGoodType()) {
        added->update(false);
    }
    return added;
}

std::vector<TDeviceElement*> TDevice::Elements() const {
    std::vector<TDeviceElement*> elements;
    for (const auto& child : FList) {
        if (auto* element = dynamic_cast<TDeviceElement*>(child.get())) {
            elements.push_back(element);
        }
    }
    return elements;
}

void TDevice::RefreshElements(bool doForce) {
    if (FElemetSearchState == dessStatick || FElemetSearchState == dessParamUpd) {
        return;
    }
    if (doForce) {
        FElemetSearchState = dessMustSearch;
        FCurrElementSearch = 0;
    }
    // Collected first: an update may report back and change the state while we walk.
    std::vector<TDeviceElement*> dynamicElements;
    for (TDeviceElement* element : Elements()) {
        if (element->isDynamic()) {
            dynamicElements.push_back(element);
        }
    }
    for (TDeviceElement* element : dynamicElements) {
        if (doForce) {
            element->ForceUpdate(false);
        } else if (element->ElementType() == DynamicElementType) {
            element->update(false);
        }
    }
    if (dynamicElements.empty()) {
        FElemetSearchState = dessStatick;
    }
}

void TDevice::ElementCallback(EDeviceElementUpdateState state) {
    if (FisLost) {
        return;
    }
    switch (state) {
    case deusStartTypeUpd:
        if (FElemetSearchState == dessMustSearch) {
            FElemetSearchState = dessInSearch;
        }
        break;
    case deusStartParamUpd:
        if (FElemetSearchState != dessParamUpd) {
            FUpdParamCount = 0;
            FCurrElementSearch = 0;
        }
        FElemetSearchState = dessParamUpd;
        ++FUpdParamCount;
        ++FCurrElementSearch;
        break;
    case deusEndTypeUpd:
        ++FCurrElementSearch;
        if (FElemetSearchState != dessParamUpd && FCurrElementSearch >= FSearchElementCount) {
            FCurrElementSearch = 0;
            FElemetSearchState = dessSearched;
            for (const auto& child : FList) {
                auto* element = dynamic_cast<TDeviceElement*>(child.get());
                if (element != nullptr && !element->IsGoodType()) {
                    FElemetSearchState = dessMustSearch;
                    break;
                }
            }
        }
        break;
    case deusEndParamUpd:
        FElemetSearchState = dessParamUpd;
        if (FUpdParamCount > 0) {
            --FUpdParamCount;
            ++FCurrElementSearch;
            if (FUpdParamCount == 0) {
                FElemetSearchState = dessSearched;
            }
        }
        break;
    }
}

void TDevice::UpdateStaticInfo() {
    static const TStringBytes commands[] = {
        TStringBytes{0x53, 0x00, 0x00}, // sub-version
        TStringBytes{0x3F, 0x29, 0x00}, // configuration versions
        TStringBytes{0x0D, 0x00, 0x00}, // monitor version
    };
    const TOnDeviceAnswer handler = FGuard.Guard(
        this, 0, [this](std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer) {
            StaticInfoAnswer(AdapterId, ID, answer);
        });
    for (const TStringBytes& command : commands) {
        try {
            GetController().SendCommand(FAdapterID, FDeviceID, command, handler);
        } catch (...) {
            // The data source is gone: the details stay unknown.
            return;
        }
    }
}

void TDevice::StaticInfoAnswer(std::int32_t AdapterId, std::int32_t ID,
                               const TStringBytes& answer) {
    if (AdapterId != FAdapterID && ID != FDeviceID) {
        return;
    }
    const std::vector<std::uint8_t> bytes = answer.AsBytes();
    if (bytes.empty()) {
        return;
    }
    switch (bytes[0]) {
    case 0x00:
        FStaticInfo.SetSubVersion(bytes.size() == 7 ? bytes[6] : -1);
        break;
    case 0x3E:
        if (bytes.size() > 5) {
            FStaticInfo.SetConfigVersion(bytes[2] | (bytes[3] << 8));
            FStaticInfo.SetConfigMinVersion(bytes[4] | (bytes[5] << 8));
        } else {
            FStaticInfo.SetConfigVersion(-1);
            FStaticInfo.SetConfigMinVersion(-1);
        }
        break;
    case 0x54:
        FStaticInfo.SetMonitorVersion(bytes.size() > 2 ? bytes[2] : -1);
        break;
    default:
        break;
    }
}
