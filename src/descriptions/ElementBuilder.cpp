#include "descriptions/ElementBuilder.h"

#include "common/AssertionFailure.h"
#include "core/DeviceController.h"
#include "descriptions/RealElements.h"
#include "descriptions/dynamicShleif.h"
#include "support/LangDataModule.h"

namespace {

const char* const kModule = "ElementBuilder";

// Element type codes of the storage's element descriptors.
enum : std::uint16_t {
    ET_LOOP = 3,
    ET_READER = 8,
    ET_RELAY = 9,
    ET_ADDRESSEE = 30,
};

} // namespace

// Base builder

std::unique_ptr<TDevice> TBaseDeviceBuilder::CreateDevice(std::int32_t DeviceID,
                                                          std::int32_t AdapterID, std::int32_t ID,
                                                          std::int32_t DeviceType,
                                                          TCatalogueText name, std::string version,
                                                          ITreeInterface* parent) {
    return std::make_unique<TDevice>(static_cast<std::uint32_t>(ID), parent, DeviceID, AdapterID,
                                     DeviceType, std::move(name), std::move(version));
}

TDeviceElement* TBaseDeviceBuilder::AddElement(TDevice& device,
                                               std::unique_ptr<TDeviceElement> element) {
    return device.AddElement(std::move(element));
}

// Device builder

TDeviceBuilder& TDeviceBuilder::GetInstance() {
    // Finished updates of every element built go to the controller's update listeners.
    static TDeviceBuilder instance(GetController().UpdateParamHook());
    return instance;
}

std::string TDeviceBuilder::FormatVersion(std::int32_t iVersion) {
    // As "%5.2f" of iVersion / 100, trimmed, which hundredths give exactly.
    const std::int64_t version = iVersion;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(version < 0 ? -version : version);
    std::string text = version < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

std::unique_ptr<TDevice> TDeviceBuilder::BuildDevice(std::int32_t DeviceID, std::int32_t AdapterID,
                                                     std::int32_t ID, std::int32_t DeviceType,
                                                     std::int32_t DeviceVersion,
                                                     ITreeInterface* parent) {
    std::string version = FormatVersion(DeviceVersion);
    auto device = CreateDevice(DeviceID, AdapterID, ID, DeviceType,
                               TCatalogueText::DeviceType(DeviceType), std::move(version), parent);
    TElementBuilder& elements = TElementBuilder::GetInstance();
    for (const TElementDescriptor& descriptor :
         TStorage::GetInstance().GetElementList(DeviceType, DeviceVersion)) {
        auto element = elements.MakeElement(descriptor);
        element->SetOnUpdate(FOnUpdateParam);
        AddElement(*device, std::move(element));
    }
    return device;
}

// Element builder

TElementBuilder& TElementBuilder::GetInstance() {
    static TElementBuilder instance;
    return instance;
}

std::string TElementBuilder::GetDefaultDynamicName() {
    return TLangDataModule::GetInstance().ElementTypeToString(
        static_cast<std::int16_t>(DynamicElementType));
}

std::unique_ptr<TDeviceElement> TElementBuilder::MakeElement(const TElementDescriptor& descriptor) {
    const std::int16_t type = static_cast<std::int16_t>(descriptor.ElementType);
    TCatalogueText name;
    if (!descriptor.NameSilangID.empty()) {
        name = TCatalogueText::Key(descriptor.NameSilangID);
    } else if (descriptor.ElementType == DynamicElementType) {
        name = TCatalogueText::ElementType(type);
    } else {
        std::string key =
            TStorage::GetInstance().GetParamNameID(descriptor.ElementType, descriptor.ParamSetID);
        name =
            key.empty() ? TCatalogueText::ElementType(type) : TCatalogueText::Key(std::move(key));
    }

    switch (descriptor.ElementType) {
    case ET_LOOP:
    case ET_READER:
    case ET_RELAY:
    case ET_ADDRESSEE: {
        auto element = std::make_unique<TStaticDeviceElement>(
            descriptor.ID, static_cast<std::uint16_t>(descriptor.ElementType), std::move(name));
        fillElement(*element, descriptor.ParamSetID, descriptor.MaxCmdLevel, descriptor.ElementType,
                    false);
        return element;
    }
    case DynamicElementType:
        return std::make_unique<TDynamicShleif>(descriptor.ID, std::move(name),
                                                descriptor.ParamSetID, descriptor.MaxCmdLevel);
    default:
        ZAssert(false, kModule, 158);
        return nullptr;
    }
}

std::unique_ptr<TElementParam> TElementBuilder::MakeParam(std::int32_t paramType, std::int32_t ID,
                                                          TCatalogueText name) {
    switch (paramType) {
    case EPT_25:
        return std::make_unique<T25Element>(ID, std::move(name));
    case EPT_27:
        return std::make_unique<T27Element>(ID, std::move(name));
    case EPT_57:
        return std::make_unique<T57Element>(ID, std::move(name));
    case EPT_71:
        return std::make_unique<T71Element>(ID, std::move(name));
    case EPT_87:
        return std::make_unique<T87Element>(ID, std::move(name));
    default:
        ZAssert(false, kModule, 187);
        return nullptr;
    }
}

bool TElementBuilder::fillElement(TDeviceElement& element, std::int32_t ParamSetID,
                                  std::int32_t ParamVersion, std::int32_t ParamTable, bool) {
    const std::vector<TParamDescriptor>& rows =
        TStorage::GetInstance().GetParamList(ParamTable, ParamSetID, ParamVersion);
    if (rows.empty()) {
        return false;
    }
    const auto id = static_cast<std::int32_t>(element.TreeID());
    for (const TParamDescriptor& row : rows) {
        auto param = MakeParam(row.ElementParamType, id, TCatalogueText::Key(row.NameSilangID));
        // A row whose parameters do not fit still exists and sends what it has; numbers
        // that are no bytes are not given to it at all.
        if (row.ElementParamsAreBytes) {
            param->InitCommand(TStringBytes(row.ElementParams));
        }
        element.AddParam(std::move(param), row.IsDefault);
    }
    return true;
}

bool TElementBuilder::CheckElement(std::int32_t ParamTable, std::int32_t ParamID) const {
    return ParamTable >= 0 && ParamID >= 0 &&
           TStorage::GetInstance().ContainsParam(ParamTable, ParamID);
}

std::string TElementBuilder::GetElementName(std::int32_t ParamTable, std::int32_t ParamID) const {
    return GetElementNameText(ParamTable, ParamID).Text();
}

TCatalogueText TElementBuilder::GetElementNameText(std::int32_t ParamTable,
                                                   std::int32_t ParamID) const {
    std::string key = TStorage::GetInstance().GetParamNameID(ParamTable, ParamID);
    return TCatalogueText::Key(key.empty() ? std::string("unknown_device") : std::move(key));
}
