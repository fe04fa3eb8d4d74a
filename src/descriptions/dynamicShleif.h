#pragma once
// TDynamicShleif: a loop whose kind is configured in the device. It starts without rows,
// asks the device for the loop's type (and on newer devices the type's version), builds
// its rows from the storage's parameter table for that type and then reads them like
// any element. It also decodes the sensor-state words of table 210, types 81 and 83.

#include "core/AnswerGuard.h"
#include "core/DeviceElement.h"
#include "descriptions/LoopTypeAnswer.h"
#include "descriptions/StorageStructs.h"

#include <cstdint>
#include <string>

class TDynamicShleif : public TDeviceElement {
public:
    // Parameter table and loop types whose sensor-state words have their own texts.
    static constexpr std::int32_t SensorStateTable = 210;

    TDynamicShleif(std::uint32_t ID, TCatalogueText name, std::int32_t TableID, ECMDType CmdLevel,
                   ITreeInterface* parent = nullptr);
    ~TDynamicShleif() override;

    // The loop's name, followed by " ver: 1.50" when the type version is known.
    std::string name() const override;
    bool UpdateType(bool full) override;
    std::string DecodeSensorState(const TStringBytes& bytes) override;
    TColor SensorStateToColor(TColor color, const TStringBytes& bytes) override;
    // Back to "type unknown": no rows, generic name, element type 2045.
    void ResetType() override;
    std::uint16_t ElementType() const override { return FRealType; }
    bool IsGoodType() const override { return FQuery.Type >= 0; }
    bool isDynamic() const override { return true; }

    std::int32_t TableID() const { return FTableID; }
    ECMDType CmdLevel() const { return FCmdLevel; }
    std::int32_t Type() const { return FQuery.Type; }
    std::int32_t Version() const { return FQuery.Version; }
    std::int32_t GetTypeID() const { return FQuery.GetTypeID; }
    std::int32_t GetVersionID() const { return FQuery.GetVersionID; }

    // Handler of the type and version answers (adapter id, command number, answer).
    void TypeAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer);

private:
    bool HasOwnSensorStates() const;
    std::uint8_t LoopNumber() const { return static_cast<std::uint8_t>(FTreeID & 0xFF); }
    std::int32_t Send(const TStringBytes& command);
    // Both answers are in: take the type, build the rows, read them or end the update.
    void TypeKnown();
    void EndTypeUpdate();

    std::int32_t FTableID;
    TLoopTypeQuery FQuery;
    std::uint16_t FRealType = DynamicElementType;
    bool FRequestParam = false;
    ECMDType FCmdLevel;
    TAnswerGuard FGuard;
};
