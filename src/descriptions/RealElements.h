#pragma once
// The five parameter row kinds. Each sends one command of the line protocol for its
// element number n (the row id) and turns the device's answer into a value text and,
// for states, a colour.

#include "core/ElementParam.h"
#include "descriptions/AnswerValue.h"

#include <cstdint>
#include <memory>
#include <string>

struct TValueText {
    std::string text;
    TColor color;
};

// The display text of a decoded answer. States take their text and colour from the state
// tables; every other kind keeps the colour given.
TValueText AnswerValueToText(const TAnswerValue& value, TColor color);

// Loop state: 0x19 n 0x00 -> 0x1A n codes...
class T25Element : public TElementParam {
public:
    using TElementParam::TElementParam;
    void ParseAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer) override;
    TStringBytes GetCommand() override;
    // A first parameter byte 0x80 marks a hooked loop, whose state codes are rewritten.
    bool InitCommand(const TStringBytes& commandParams) override;
    bool Hook() const { return fHook; }

private:
    bool fHook = false;
};

// Counter: 0x1B n 0x00 -> 0x1C n value.
class T27Element : public TElementParam {
public:
    using TElementParam::TElementParam;
    void ParseAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer) override;
    TStringBytes GetCommand() override;
    bool InitCommand(const TStringBytes& commandParams) override;
};

// Parameter by type: 0x39 n type -> 0x3A kind value...
class T57Element : public TElementParam {
public:
    using TElementParam::TElementParam;
    void ParseAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer) override;
    TStringBytes GetCommand() override;
    // Exactly one byte, 1..10: the parameter type.
    bool InitCommand(const TStringBytes& commandParams) override;
    std::uint8_t ParamType() const { return FParamType; }

private:
    std::uint8_t FParamType = 0;
};

// Reader: 0x47 n 0x00 -> 0x48 n flags.
class T71Element : public TElementParam {
public:
    using TElementParam::TElementParam;
    void ParseAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer) override;
    TStringBytes GetCommand() override;
    bool InitCommand(const TStringBytes& commandParams) override;
};

// Sensor parameter: 0x57 type format length n -> 0x58 kind n tagged value.
class T87Element : public TElementParam {
public:
    // Parameter type of a sensor-state word, decoded by the owning element.
    static constexpr std::uint8_t SensorStateParamType = 30;

    using TElementParam::TElementParam;
    void ParseAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer) override;
    TStringBytes GetCommand() override;
    std::string GetValue() const override;
    TColor Getcolor() const override;
    // Exactly three bytes: type 1..30, format 0..9, length; fields read before a failing
    // check keep their values.
    bool InitCommand(const TStringBytes& commandParams) override;
    std::uint8_t ParamType() const { return FParamType; }
    std::uint8_t ParamFormat() const { return FParamFormat; }
    std::uint8_t Length() const { return FLength; }

private:
    std::uint8_t FParamType = 0;
    std::uint8_t FParamFormat = 0;
    std::uint8_t FLength = 0;
};
