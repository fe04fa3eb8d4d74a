#pragma once
// The builders that turn a device type and firmware version into a device node with its
// elements, and an element descriptor of the storage into an element with its parameter
// rows. Process-wide singletons without state of their own apart from the update hook
// the device builder gives every element it builds.

#include "core/CallBackInterfaces.h"
#include "core/Device.h"
#include "core/DeviceElement.h"
#include "descriptions/StorageStructs.h"

class TLangContainer;

#include <cstdint>
#include <memory>
#include <string>

class TBaseDeviceBuilder {
public:
    virtual ~TBaseDeviceBuilder() = default;

    virtual std::unique_ptr<TDevice> BuildDevice(std::int32_t DeviceID, std::int32_t AdapterID,
                                                 std::int32_t ID, std::int32_t DeviceType,
                                                 std::int32_t DeviceVersion,
                                                 ITreeInterface* parent) = 0;

protected:
    static std::unique_ptr<TDevice> CreateDevice(std::int32_t DeviceID, std::int32_t AdapterID,
                                                 std::int32_t ID, std::int32_t DeviceType,
                                                 TCatalogueText name, std::string version,
                                                 ITreeInterface* parent);
    static TDeviceElement* AddElement(TDevice& device, std::unique_ptr<TDeviceElement> element);
};

class TDeviceBuilder : public TBaseDeviceBuilder {
public:
    static TDeviceBuilder& GetInstance();

    // The device with the elements its storage description lists for that version; no
    // elements for a type the storage does not describe. The caller attaches it.
    std::unique_ptr<TDevice> BuildDevice(std::int32_t DeviceID, std::int32_t AdapterID,
                                         std::int32_t ID, std::int32_t DeviceType,
                                         std::int32_t DeviceVersion,
                                         ITreeInterface* parent) override;

    // Hundredths as "%5.2f", trimmed: 110 -> "1.10", 5 -> "0.05".
    static std::string FormatVersion(std::int32_t iVersion);

    // Given to every element built afterwards as its OnUpdate.
    void SetOnUpdateParam(TOnFullUpdateElement event) { FOnUpdateParam = std::move(event); }
    const TOnFullUpdateElement& OnUpdateParam() const { return FOnUpdateParam; }

private:
    explicit TDeviceBuilder(TOnFullUpdateElement onUpdateParam)
        : FOnUpdateParam(std::move(onUpdateParam)) {}

    TOnFullUpdateElement FOnUpdateParam;
};

class TElementBuilder {
public:
    static TElementBuilder& GetInstance();

    // Static elements (3, 8, 9, 30) come with their rows; a dynamic loop (2045) without.
    // Any other type code is an assertion failure.
    std::unique_ptr<TDeviceElement> MakeElement(const TElementDescriptor& descriptor);
    // Appends the rows of a parameter block; false when the storage has none.
    bool fillElement(TDeviceElement& element, std::int32_t ParamSetID, std::int32_t ParamVersion,
                     std::int32_t ParamTable, bool IsDynamic);
    bool CheckElement(std::int32_t ParamTable, std::int32_t ParamID) const;
    // The block's name, or the unknown-device text when the block has none.
    std::string GetElementName(std::int32_t ParamTable, std::int32_t ParamID) const;
    // The same name, kept as its key so that it follows the language.
    TCatalogueText GetElementNameText(std::int32_t ParamTable, std::int32_t ParamID) const;
    static std::string GetDefaultDynamicName();

    // The row of a parameter kind; an unknown kind is an assertion failure.
    static std::unique_ptr<TElementParam> MakeParam(std::int32_t paramType, std::int32_t ID,
                                                    TCatalogueText name);
};
