#include "core/ElementParam.h"

#include "common/CodePage.h"
#include "core/DeviceController.h"

TElementParam::TElementParam(std::int32_t ID, TCatalogueText name)
    : FName(std::move(name)), FID(ID) {}

TElementParam::~TElementParam() = default;

std::string TElementParam::GetValue() const {
    return Fvalue;
}

TColor TElementParam::Getcolor() const {
    return Fcolor;
}

void TElementParam::clearValue() {
    Fvalue.clear();
    FRawAnswer.clear();
}

void TElementParam::SetValue(const std::string& value) {
    Fvalue = value;
    if (FSensorState) {
        FSensorStateValue = std::make_unique<TStringBytes>(Utf8ToCp1251(value));
    }
}

const TElementParamHooks& TElementParam::Hooks() const {
    static const TElementParamHooks none;
    return FHooks ? *FHooks : none;
}

TElementParamHooks& TElementParam::OwnHooks() {
    auto own = FHooks ? std::make_shared<TElementParamHooks>(*FHooks)
                      : std::make_shared<TElementParamHooks>();
    TElementParamHooks& hooks = *own;
    FHooks = std::move(own);
    return hooks;
}

const TStringBytes& TElementParam::SensorStateValue() const {
    static const TStringBytes none;
    return FSensorStateValue ? *FSensorStateValue : none;
}

bool TElementParam::update(std::int32_t AdapterId, std::int32_t DeviceID) {
    try {
        const TStringBytes command = GetCommand();
        const TOnDeviceAnswer callback = FGuard.Guard(
            this, 0, [this](std::int32_t adapter, std::int32_t id, const TStringBytes& answer) {
                AnswerReceived(adapter, id, answer);
            });
        return GetController().SendCommand(AdapterId, DeviceID, command, callback) >= 0;
    } catch (...) {
        // A data source that is gone or refuses the command: the row is simply not read.
        return false;
    }
}

void TElementParam::AnswerReceived(std::int32_t AdapterId, std::int32_t ID,
                                   const TStringBytes& answer) {
    // The element counts this answer whatever the parsing did, then a parsing failure
    // goes on to the data source that delivered the answer. The notification may release
    // this row (a loop rebuilding its rows), so nothing of it is touched afterwards.
    const TIDCallback onEndUpdate = OnEndUpdate();
    const std::int32_t id = FID;
    FRawAnswer = answer.AsBytes();
    try {
        ParseAnswer(AdapterId, ID, answer);
    } catch (...) {
        onEndUpdate(id);
        throw;
    }
    onEndUpdate(id);
}
