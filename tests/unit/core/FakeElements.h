#pragma once
// Parameter rows and elements for the device-model tests. The rows reach the device
// through the process-wide controller, so the fixture registers a fake data source there.

#include "FakeNodes.h"
#include "core/AnswerGuard.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Sends 0x19, id, 0x00 and shows the answer's fourth byte in decimal; a shorter answer
// cannot be parsed.
class TCountingParam : public TElementParam {
public:
    using TElementParam::TElementParam;

    void ParseAnswer(std::int32_t, std::int32_t, const TStringBytes& answer) override {
        const std::vector<std::uint8_t> bytes = answer.AsBytes();
        if (bytes.size() < 4) {
            throw std::runtime_error("garbled");
        }
        SetValue(std::to_string(bytes[3]));
        Fcolor = bytes[3];
    }
    TStringBytes GetCommand() override {
        return TStringBytes{0x19, static_cast<std::uint8_t>(FID), 0x00};
    }
    bool InitCommand(const TStringBytes&) override { return true; }
};

// A loop whose type is read from the device: 0x39 n 0x01 asks for it; the answer's second
// byte is the type (0xFF: not recognised, still unknown). TStringBytes counts from 1.
class TFakeDynamicElement : public TDeviceElement {
public:
    using TDeviceElement::TDeviceElement;

    bool UpdateType(bool full) override {
        FRequestParam = full;
        const TOnDeviceAnswer handler = FGuard.Guard(
            this, 0, [this](std::int32_t, std::int32_t, const TStringBytes& a) { TypeAnswer(a); });
        std::int32_t number = -1;
        try {
            number = GetController().SendCommand(
                FAdapterID, FDeviceID, TStringBytes{0x39, static_cast<std::uint8_t>(FTreeID), 1},
                handler);
        } catch (...) {
        }
        Report(deusStartTypeUpd);
        ++FTypeRequests;
        return number >= 0;
    }
    void ResetType() override {
        FType = -1;
        ++FResets;
    }
    std::uint16_t ElementType() const override {
        return FType < 0 ? DynamicElementType : static_cast<std::uint16_t>(3);
    }
    bool IsGoodType() const override { return FType >= 0; }
    bool isDynamic() const override { return true; }

    void TypeAnswer(const TStringBytes& answer) {
        FType = answer[2] == 0xFF ? -1 : answer[2];
        FinishUpdate();
        Report(deusEndTypeUpd);
    }
    using TDeviceElement::ReadParams;

    int FType = -1;
    bool FRequestParam = false;
    int FTypeRequests = 0;
    int FResets = 0;
    TAnswerGuard FGuard;
};

// A fixed element whose type is not known at first (it becomes known when updated).
class TLateTypeElement : public TStaticDeviceElement {
public:
    using TStaticDeviceElement::TStaticDeviceElement;
    bool IsGoodType() const override { return FKnown; }
    bool UpdateType(bool) override {
        FKnown = true;
        return false;
    }
    bool FKnown = false;
};

// Registers a fake data source as data source 0 of the process-wide controller.
class DeviceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetController().clear();
        auto fake = std::make_unique<TFakeDataSource>(0, "local");
        source = fake.get();
        ASSERT_TRUE(GetController().AddAdapter(fake));
    }
    void TearDown() override { GetController().clear(); }

    TFakeDataSource* source = nullptr;
};
