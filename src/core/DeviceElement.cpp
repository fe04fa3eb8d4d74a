/*
 * Implements the element update cycle. update either requests the type or, once the type is good,
 * calls ReadParams, which sends each row's command and counts the queued ones in FCounter. Every
 * row shares one hook object whose end-of-update handler is ParamEndUpdate. That handler counts
 * the answers down and, at zero, clears FIsUpdate, raises OnUpdate and reports the end of the
 * parameter reading to the device. A lost element ends at once, reporting both end states so the
 * device's search does not wait on it.
 */
#include "core/DeviceElement.h"

#include "common/AssertionFailure.h"
#include "common/CodePage.h"
#include "core/CoreTexts.h"

TDeviceElement::TDeviceElement(std::uint32_t ID, TCatalogueText name, ITreeInterface* parent)
    : ITreeInterface(ID, parent), FName(std::move(name)) {}

TDeviceElement::~TDeviceElement() = default;

void TDeviceElement::SetisLost(bool value) {
    ITreeInterface::SetisLost(value);
    // Cleared for a loss and for a recovery alike, so the next update can start.
    FIsUpdate = false;
}

std::string TDeviceElement::DecodeSensorState(const TStringBytes& bytes) {
    // The base reads the bytes as CP1251 text and converts it to UTF-8.
    return Cp1251ToUtf8(bytes.AsString());
}

TColor TDeviceElement::SensorStateToColor(TColor color, const TStringBytes&) {
    return color;
}

void TDeviceElement::ExtendChanged() {
    if (!Fextend) {
        for (const auto& param : FExtendParamList) {
            param->clearValue();
        }
    }
}

std::uint16_t TDeviceElement::ElementType() const {
    return 0;
}

bool TDeviceElement::isDynamic() const {
    return false;
}

// Device 5 type 2 against device 5 type 2045 gives -1; the tree id decides only between equal
// types.
int TDeviceElement::compare(const TDeviceElement& other) const {
    if (FDeviceID != other.FDeviceID) {
        return FDeviceID < other.FDeviceID ? -1 : 1;
    }
    const std::uint16_t type = ElementType(), otherType = other.ElementType();
    if (type != otherType) {
        return type < otherType ? -1 : 1;
    }
    if (FTreeID != other.FTreeID) {
        return FTreeID < other.FTreeID ? -1 : 1;
    }
    return 0;
}

bool TDeviceElement::update(bool full) {
    // Both end states are reported, as well as OnUpdate, so a device waiting for either one goes
    // on.
    if (FisLost) {
        FIsUpdate = false;
        FOnUpdate(this);
        Report(deusEndParamUpd);
        Report(deusEndTypeUpd);
        return false;
    }
    if (FIsUpdate) {
        return false;
    }
    FIsUpdate = true;
    bool result = false;
    try {
        if (full) {
            // The type is forgotten first, so that IsGoodType decides afresh whether to read the
            // type or the rows.
            ResetType();
        }
        result = IsGoodType() ? ReadParams() : UpdateType(full);
    } catch (...) {
        // Whatever failed, the element must not stay marked as updating.
        FIsUpdate = false;
        throw;
    }
    // Nothing was started, so the flag is dropped and a later call can try again.
    if (!result) {
        FIsUpdate = false;
    }
    return result;
}

bool TDeviceElement::ForceUpdate(bool full) {
    // The type is reset whatever full is, then the element updates as usual.
    ResetType();
    return update(full);
}

void TDeviceElement::ClearParam() {
    FBaseParamList.clear();
    FExtendParamList.clear();
    // Answers of released rows are dropped, so they can no longer be waited for.
    FCounter = 0;
}

bool TDeviceElement::AddParam(std::unique_ptr<TElementParam> param, bool isDefault) {
    if (!param) {
        return false;
    }
    try {
        TParamList& list = isDefault ? FBaseParamList : FExtendParamList;
        // The list grows before the row is moved in. If growing throws, the row is still owned by
        // param and released, and the result is false.
        list.push_back(nullptr);
        list.back() = std::move(param);
        // Built once and shared by every base and extended row.
        if (!FRowHooks) {
            auto hooks = std::make_shared<TElementParamHooks>();
            hooks->OnEndUpdate = TIDCallback::Bind<&TDeviceElement::ParamEndUpdate>(this);
            hooks->SensorStateDecode =
                TOnSensorStateDecode::Bind<&TDeviceElement::DecodeSensorState>(this);
            hooks->SensorStateColor =
                TOnSensorStateColor::Bind<&TDeviceElement::SensorStateToColor>(this);
            FRowHooks = std::move(hooks);
        }
        list.back()->ShareHooks(FRowHooks);
        return true;
    } catch (...) {
        return false;
    }
}

void TDeviceElement::SetID(std::int32_t AdapterID, std::int32_t DeviceID) {
    FAdapterID = AdapterID;
    FDeviceID = DeviceID;
}

TElementParam* TDeviceElement::Param(std::size_t index) const {
    const std::size_t base = FBaseParamList.size();
    // With 3 base and 2 extended rows and extend on, index 4 gives extended row 1. With extend
    // off, at() throws std::out_of_range.
    if (Fextend && index >= base) {
        return FExtendParamList.at(index - base).get();
    }
    return FBaseParamList.at(index).get();
}

std::string TDeviceElement::GetDescription(std::size_t index) const {
    return Param(index)->Name();
}

std::string TDeviceElement::GetValue(std::size_t index) const {
    if (FisLost) {
        return ElementLinkLostText();
    }
    return Param(index)->Value();
}

TColor TDeviceElement::GetColor(std::size_t index) const {
    return Param(index)->color();
}

std::size_t TDeviceElement::Count() const {
    return Fextend ? AvailableCount() : FBaseParamList.size();
}

void TDeviceElement::Setextend(bool value) {
    // Ignored when there are no extended rows or the value is unchanged.
    if (!IsExtendable() || value == Fextend) {
        return;
    }
    Fextend = value;
    ExtendChanged();
}

bool TDeviceElement::ReadParams() {
    auto send = [this](const TParamList& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A row's update returns true only when its command was queued, and only those are
            // counted.
            if (list[i]->update(FAdapterID, FDeviceID)) {
                ++FCounter;
            }
        }
    };
    // Answers still owed from an update that ended with a loss are not waited for again.
    FCounter = 0;
    send(FBaseParamList);
    if (Fextend) {
        send(FExtendParamList);
    }
    if (FCounter > 0) {
        Report(deusStartParamUpd);
    }
    return FCounter > 0;
}

void TDeviceElement::FinishUpdate() {
    FIsUpdate = false;
    // Copied before the call, so the handler may replace OnUpdate.
    const TOnFullUpdateElement onUpdate = FOnUpdate;
    onUpdate(this);
}

void TDeviceElement::Report(EDeviceElementUpdateState state) {
    // Copied: the device's handler may change the element's wiring.
    const TDeviceElementCallBack callback = FOnDeviceCallback;
    callback(state);
}

// With 3 queued rows the answers take the counter to 2, then 1, then 0; only the last one
// finishes.
void TDeviceElement::ParamEndUpdate(std::int32_t) {
    --FCounter;
    if (FCounter > 0) {
        return;
    }
    // Puts the counter back to 0 when an answer arrives with none owed and takes it below zero.
    FCounter = 0;
    FIsUpdate = false;
    const TOnFullUpdateElement onUpdate = FOnUpdate;
    onUpdate(this);
    Report(deusEndParamUpd);
}

TStaticDeviceElement::TStaticDeviceElement(std::uint32_t ID, std::uint16_t staticType,
                                           TCatalogueText name, ITreeInterface* parent)
    : TDeviceElement(ID, std::move(name), parent), FStaticType(staticType) {}

bool TStaticDeviceElement::UpdateType(bool) {
    // A static element's IsGoodType is always true, so update never calls this.
    ZAssert(false, "DeviceElement", 447);
    return false;
}
