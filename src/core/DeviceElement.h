#pragma once
// TDeviceElement: an element of a device (loop, relay, reader ...) with its parameter
// rows. An update sends one command per row and ends when the last answer has been
// counted; the element then raises OnUpdate. Progress is also reported to the owning
// device, which runs its element-search state machine on it.
//
// TStaticDeviceElement: an element whose type code is fixed by the device description.

#include "common/Colors.h"
#include "core/CallBackInterfaces.h"
#include "core/ElementParam.h"
#include "core/TreeInterface.h"
#include "support/CatalogueText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum EDeviceElementUpdateState : std::uint8_t {
    deusStartTypeUpd = 0,
    deusStartParamUpd = 1,
    deusEndTypeUpd = 2,
    deusEndParamUpd = 3
};

using TDeviceElementCallBack = TListener<void(EDeviceElementUpdateState state)>;

// The type code of a loop whose type is read from the device and not known yet.
inline constexpr std::uint16_t DynamicElementType = 2045;

class TDeviceElement : public ITreeInterface {
public:
    using TParamList = std::vector<std::unique_ptr<TElementParam>>;

    TDeviceElement(std::uint32_t ID, TCatalogueText name, ITreeInterface* parent = nullptr);
    ~TDeviceElement() override;

    // Sets the flag and ends a running update (its answers may never come).
    void SetisLost(bool value) override;
    // The name in the active language.
    std::string name() const override { return FName.Text(); }
    ETreeElementLevel level() const override { return TEL_Param; }

    // Requests the element's type from the device.
    virtual bool UpdateType(bool full) = 0;
    virtual std::string DecodeSensorState(const TStringBytes& bytes);
    virtual TColor SensorStateToColor(TColor color, const TStringBytes& bytes);
    // Called after extend changed: collapsing forgets the values of the extended rows.
    virtual void ExtendChanged();
    // Forgets what was read, before a full update.
    virtual void ResetType() = 0;
    virtual std::uint16_t ElementType() const;
    virtual bool IsGoodType() const = 0;
    virtual bool isDynamic() const;

    // Sort order: device handle, then element type, then tree id; <0, 0 or >0.
    int compare(const TDeviceElement& other) const;
    // Starts an update: the type when it is not known, else the parameter rows. False
    // when nothing was started (lost, already updating, nothing could be sent).
    bool update(bool full);
    bool ForceUpdate(bool full);
    // Releases all rows.
    void ClearParam();
    // Appends a base row (isDefault) or an extended row and wires it to this element.
    bool AddParam(std::unique_ptr<TElementParam> param, bool isDefault);
    void SetID(std::int32_t AdapterID, std::int32_t DeviceID);

    // Row access: with extend on, the extended rows follow the base rows.
    std::string GetDescription(std::size_t index) const;
    std::string GetValue(std::size_t index) const;
    TColor GetColor(std::size_t index) const;
    TElementParam* Param(std::size_t index) const;
    std::size_t Count() const;
    std::size_t AvailableCount() const { return FBaseParamList.size() + FExtendParamList.size(); }
    bool IsExtendable() const { return !FExtendParamList.empty(); }
    bool extend() const { return Fextend; }
    void Setextend(bool value);

    bool IsUpdate() const { return FIsUpdate; }
    std::int32_t AdapterID() const { return FAdapterID; }
    std::int32_t DeviceID() const { return FDeviceID; }
    std::int32_t Counter() const { return FCounter; }
    const TParamList& BaseParamList() const { return FBaseParamList; }
    const TParamList& ExtendParamList() const { return FExtendParamList; }
    void SetName(TCatalogueText name) { FName = std::move(name); }

    const TOnFullUpdateElement& OnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TOnFullUpdateElement value) { FOnUpdate = std::move(value); }
    const TDeviceElementCallBack& OnDeviceCallback() const { return FOnDeviceCallback; }
    void SetOnDeviceCallback(TDeviceElementCallBack value) { FOnDeviceCallback = std::move(value); }

protected:
    // Sends every row's command (extended rows only when extended) and counts the queued
    // ones; reports the start of a parameter reading when any was queued.
    bool ReadParams();
    // Ends an update without reading rows: clears the flag and raises OnUpdate.
    void FinishUpdate();
    void Report(EDeviceElementUpdateState state);
    // Answer counting: the handler of every row's OnEndUpdate.
    void ParamEndUpdate(std::int32_t ID);

    TCatalogueText FName;
    bool FIsUpdate = false;
    bool Fextend = false;
    TParamList FBaseParamList;
    TParamList FExtendParamList;
    std::int32_t FAdapterID = 0;
    std::int32_t FDeviceID = 0;
    std::int32_t FCounter = 0;
    TOnFullUpdateElement FOnUpdate;
    TDeviceElementCallBack FOnDeviceCallback;
    // The notifications every row of this element is given (made with the first row).
    std::shared_ptr<const TElementParamHooks> FRowHooks;
};

class TStaticDeviceElement : public TDeviceElement {
public:
    TStaticDeviceElement(std::uint32_t ID, std::uint16_t staticType, TCatalogueText name,
                         ITreeInterface* parent = nullptr);

    // A static element has no type to read: asking for it is a programming error.
    bool UpdateType(bool full) override;
    void ResetType() override {}
    std::uint16_t ElementType() const override { return FStaticType; }
    bool IsGoodType() const override { return true; }

protected:
    std::uint16_t FStaticType;
};
