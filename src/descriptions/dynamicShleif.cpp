#include "descriptions/dynamicShleif.h"

#include "common/AssertionFailure.h"
#include "core/DeviceController.h"
#include "descriptions/ElementBuilder.h"
#include "descriptions/SensorState.h"
#include "support/LangDataModule.h"

#include <cstdio>
#include <exception>

namespace {

enum : std::uint8_t {
    CMD_GET_PARAM = 0x39,
    CMD_GET_SENSOR_PARAM = 0x57,
    SENSOR_PARAM_TYPE = 0x01,
    SENSOR_PARAM_TYPE_VERSION = 0x12,
};

} // namespace

TDynamicShleif::TDynamicShleif(std::uint32_t ID, TCatalogueText name, std::int32_t TableID,
                               ECMDType CmdLevel, ITreeInterface* parent)
    : TDeviceElement(ID, std::move(name), parent), FTableID(TableID), FCmdLevel(CmdLevel) {
    ResetType();
}

TDynamicShleif::~TDynamicShleif() = default;

std::string TDynamicShleif::name() const {
    if (FQuery.Version <= 0) {
        return FName.Text();
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, " ver: %3.2f", FQuery.Version / 100.0);
    return FName.Text() + suffix;
}

void TDynamicShleif::ResetType() {
    FQuery.Type = -1;
    FQuery.Version = -1;
    FRequestParam = false;
    FRealType = DynamicElementType;
    FName = TCatalogueText::ElementType(static_cast<std::int16_t>(DynamicElementType));
    ClearParam();
}

std::int32_t TDynamicShleif::Send(const TStringBytes& command) {
    const TOnDeviceAnswer callback = FGuard.Guard(
        this, 0, [this](std::int32_t adapter, std::int32_t id, const TStringBytes& answer) {
            TypeAnswer(adapter, id, answer);
        });
    try {
        return GetController().SendCommand(FAdapterID, FDeviceID, command, callback);
    } catch (...) {
        // No data source for the device: the request is simply not queued.
        return -1;
    }
}

bool TDynamicShleif::UpdateType(bool full) {
    FRequestParam = full;
    const std::uint8_t n = LoopNumber();
    bool queued;
    switch (FCmdLevel) {
    case CT_8x:
        FQuery.GetTypeID = Send(TStringBytes{CMD_GET_SENSOR_PARAM, SENSOR_PARAM_TYPE, 0, 0, n});
        queued = FQuery.GetTypeID >= 0;
        break;
    case CT_8xV:
        FQuery.GetTypeID = Send(TStringBytes{CMD_GET_SENSOR_PARAM, SENSOR_PARAM_TYPE, 0, 0, n});
        queued = FQuery.GetTypeID >= 0;
        if (queued) {
            FQuery.GetVersionID =
                Send(TStringBytes{CMD_GET_SENSOR_PARAM, SENSOR_PARAM_TYPE_VERSION, 0, 0, n});
            queued = FQuery.GetVersionID >= 0;
        }
        break;
    default:
        FQuery.GetTypeID = Send(TStringBytes{CMD_GET_PARAM, n, 0x01});
        queued = FQuery.GetTypeID >= 0;
        break;
    }
    if (!queued) {
        // The answer to a request that did get queued has nothing left to wait for.
        FQuery.GetTypeID = -1;
        FQuery.GetVersionID = -1;
    }
    Report(deusStartTypeUpd);
    return queued;
}

void TDynamicShleif::TypeAnswer(std::int32_t, std::int32_t ID, const TStringBytes& answer) {
    const bool outstanding = ID >= 0 && (ID == FQuery.GetTypeID || ID == FQuery.GetVersionID);
    std::exception_ptr misfit;
    try {
        ApplyLoopTypeAnswer(FQuery, ID, answer.AsBytes(), LoopNumber());
    } catch (const EAssertionFailed&) {
        if (!outstanding) {
            throw;
        }
        // A garbled answer fails its request, so the update still comes to an end; the
        // assertion goes on to the caller afterwards.
        FailLoopTypeRequest(FQuery, ID);
        misfit = std::current_exception();
    }
    if (!FQuery.Outstanding()) {
        TypeKnown();
    }
    if (misfit) {
        std::rethrow_exception(misfit);
    }
}

void TDynamicShleif::TypeKnown() {
    TElementBuilder& builder = TElementBuilder::GetInstance();
    if (!builder.CheckElement(FTableID, FQuery.Type)) {
        FQuery.Type = kLoopTypeUnknown;
    }
    FRealType = FQuery.Type == kLoopTypeUnknown ? 0 : 3;
    FName = builder.GetElementNameText(FTableID, FQuery.Type);

    const std::int32_t version = FCmdLevel == CT_8xV ? FQuery.Version : FCmdLevel;
    ClearParam();
    try {
        builder.fillElement(*this, FQuery.Type, version, FTableID, true);
    } catch (...) {
        // A block without a fitting version: the update ends, the failure goes on.
        EndTypeUpdate();
        throw;
    }
    if (FRequestParam && Count() > 0 && ReadParams()) {
        return;
    }
    EndTypeUpdate();
}

void TDynamicShleif::EndTypeUpdate() {
    FinishUpdate();
    Report(deusEndTypeUpd);
}

bool TDynamicShleif::HasOwnSensorStates() const {
    return FTableID == SensorStateTable && (FQuery.Type == 81 || FQuery.Type == 83);
}

std::string TDynamicShleif::DecodeSensorState(const TStringBytes& bytes) {
    if (!HasOwnSensorStates()) {
        return TDeviceElement::DecodeSensorState(bytes);
    }
    const TLangDataModule& lang = TLangDataModule::GetInstance();
    const auto raw = bytes.AsBytes();
    return SensorStateText(
        raw, [&lang](const char* key) { return lang.GetTextOrDefault(key); }, lang.unknownValue());
}

TColor TDynamicShleif::SensorStateToColor(TColor color, const TStringBytes& bytes) {
    if (!HasOwnSensorStates()) {
        return TDeviceElement::SensorStateToColor(color, bytes);
    }
    const auto raw = bytes.AsBytes();
    return SensorStateColor(color, raw);
}
