#include "descriptions/RealElements.h"

#include "common/CodePage.h"
#include "descriptions/ParamAnswer.h"
#include "descriptions/StateParser.h"
#include "support/LangDataModule.h"

namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

using TStateListParser = bool (*)(std::span<const std::uint8_t>, TColor&, std::string&);

TValueText StateList(TStateListParser parse, const std::vector<std::uint8_t>& codes, TColor color) {
    TValueText result{{}, color};
    if (!parse(codes, result.color, result.text)) {
        return TValueText{TLangDataModule::GetInstance().unsupported(), color};
    }
    return result;
}

bool IsFixedText(const TAnswerValue& value) {
    switch (value.Kind) {
    case AVK_Unsupported:
    case AVK_NoContact:
    case AVK_Unknown:
    case AVK_NotReadyNow:
        return true;
    default:
        return false;
    }
}

// Commands carry the low byte of the element number.
std::uint8_t ElementNumber(std::int32_t id) {
    return static_cast<std::uint8_t>(id & 0xFF);
}

} // namespace

TValueText AnswerValueToText(const TAnswerValue& value, TColor color) {
    const TLangDataModule& lang = TLangDataModule::GetInstance();
    switch (value.Kind) {
    case AVK_Text:
        return {value.Text, color};
    case AVK_Cp866:
        return {Cp866ToUtf8(AsText(value.Bytes)), color};
    case AVK_Ansi:
        return {Cp1251ToUtf8(AsText(value.Bytes)), color};
    case AVK_Mask:
        return {lang.GetMask(static_cast<int>(value.Number)), color};
    case AVK_ZoneStates:
        return StateList(&TStateParser::ParseZoneStateList, value.Bytes, color);
    case AVK_RelayStates:
        return StateList(&TStateParser::ParseRelayStateList, value.Bytes, color);
    case AVK_ReaderStates:
        return StateList(&TStateParser::ParseReaderStateList, value.Bytes, color);
    case AVK_ReaderState: {
        // Only the name: a reader row keeps its colour.
        TValueText result{{}, color};
        TColor stateColor = 0;
        TStateParser::ParseReaderState(static_cast<std::uint8_t>(value.Number), stateColor,
                                       result.text);
        return result;
    }
    case AVK_NoContact:
        return {lang.Error10ToString(OEC_NO_CONTACT), color};
    case AVK_Unknown:
        return {lang.unknownValue(), color};
    case AVK_NotReadyNow:
        return {lang.notReadyNow(), color};
    case AVK_Unsupported:
    default:
        return {lang.unsupported(), color};
    }
}

// Loop state

void T25Element::ParseAnswer(std::int32_t, std::int32_t, const TStringBytes& answer) {
    const auto bytes = answer.AsBytes();
    const TValueText value =
        AnswerValueToText(Decode25Answer(bytes, ElementNumber(FID), fHook), Fcolor);
    SetValue(value.text);
    Fcolor = value.color;
}

TStringBytes T25Element::GetCommand() {
    return TStringBytes{0x19, ElementNumber(FID), 0x00};
}

bool T25Element::InitCommand(const TStringBytes& commandParams) {
    fHook = commandParams.Size() >= 1 && commandParams[1] == 0x80;
    return true;
}

// Counter

void T27Element::ParseAnswer(std::int32_t, std::int32_t, const TStringBytes& answer) {
    const auto bytes = answer.AsBytes();
    const TValueText value = AnswerValueToText(Decode27Answer(bytes, ElementNumber(FID)), Fcolor);
    SetValue(value.text);
    Fcolor = value.color;
}

TStringBytes T27Element::GetCommand() {
    return TStringBytes{0x1B, ElementNumber(FID), 0x00};
}

bool T27Element::InitCommand(const TStringBytes&) {
    return true;
}

// Parameter by type

void T57Element::ParseAnswer(std::int32_t, std::int32_t, const TStringBytes& answer) {
    const auto bytes = answer.AsBytes();
    const TValueText value = AnswerValueToText(Decode57Answer(bytes), Fcolor);
    SetValue(value.text);
    Fcolor = value.color;
}

TStringBytes T57Element::GetCommand() {
    return TStringBytes{0x39, ElementNumber(FID), FParamType};
}

bool T57Element::InitCommand(const TStringBytes& commandParams) {
    if (commandParams.Size() != 1 || commandParams[1] < 1 || commandParams[1] > 10) {
        return false;
    }
    FParamType = commandParams[1];
    return true;
}

// Reader

void T71Element::ParseAnswer(std::int32_t, std::int32_t, const TStringBytes& answer) {
    const auto bytes = answer.AsBytes();
    const TValueText value = AnswerValueToText(Decode71Answer(bytes, ElementNumber(FID)), Fcolor);
    SetValue(value.text);
    Fcolor = value.color;
}

TStringBytes T71Element::GetCommand() {
    return TStringBytes{0x47, ElementNumber(FID), 0x00};
}

bool T71Element::InitCommand(const TStringBytes&) {
    return true;
}

// Sensor parameter

void T87Element::ParseAnswer(std::int32_t, std::int32_t, const TStringBytes& answer) {
    const auto bytes = answer.AsBytes();
    // Every answer, the error answer too, starts from colour 0.
    const TAnswerValue decoded = Decode87Answer(bytes);
    const TValueText value = AnswerValueToText(decoded, 0);
    // A fixed text ("no contact", "not supported" ...) is no sensor-state word: read as
    // one, its letters would show as flags.
    FSensorState = FParamType == SensorStateParamType && !IsFixedText(decoded);
    if (!FSensorState) {
        FSensorStateValue.reset();
    }
    SetValue(value.text);
    Fcolor = value.color;
}

TStringBytes T87Element::GetCommand() {
    return TStringBytes{0x57, FParamType, FParamFormat, FLength, ElementNumber(FID)};
}

std::string T87Element::GetValue() const {
    if (FSensorState && SensorStateDecode()) {
        return SensorStateDecode()(SensorStateValue());
    }
    return Fvalue;
}

TColor T87Element::Getcolor() const {
    if (SensorStateColor()) {
        return SensorStateColor()(Fcolor, SensorStateValue());
    }
    return Fcolor;
}

bool T87Element::InitCommand(const TStringBytes& commandParams) {
    if (commandParams.Size() != 3) {
        return false;
    }
    FParamType = commandParams[1];
    if (FParamType < 1 || FParamType > 30) {
        return false;
    }
    FParamFormat = commandParams[2];
    if (FParamFormat > 9) {
        return false;
    }
    FLength = commandParams[3];
    return true;
}
