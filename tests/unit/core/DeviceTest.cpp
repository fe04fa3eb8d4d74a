#include "core/Device.h"

#include "FakeElements.h"
#include "common/AssertionFailure.h"
#include "core/CoreTexts.h"
#include "support/LangDataModule.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class Device : public DeviceModelTest {
protected:
    std::unique_ptr<TDevice> MakeDevice(std::int32_t type = 5) {
        return std::make_unique<TDevice>(12, nullptr, 42, 0, type, "Сигнал-20", "1.10");
    }

    TFakeDynamicElement* AddLoop(TDevice& device, std::uint32_t id) {
        auto loop = std::make_unique<TFakeDynamicElement>(id, "Определяется");
        loop->AddParam(std::make_unique<TCountingParam>(id, "Состояние"), true);
        return static_cast<TFakeDynamicElement*>(device.AddElement(std::move(loop)));
    }

    // Answers the type request i with loop type `type` (0xFF: still unknown).
    void AnswerType(std::size_t i, std::uint8_t type) {
        source->Answer(i, TStringBytes{0x3A, type});
    }
};

TEST_F(Device, StartsLostAndUnsearchedWithUnknownDetails) {
    auto device = MakeDevice();
    EXPECT_TRUE(device->isLost());
    EXPECT_EQ(device->ElementSearchStasus(), dessStatick);
    EXPECT_EQ(device->StaticInfo().MonitorVersion(), -1);
    EXPECT_EQ(device->StaticInfo().ConfigVersion(), -1);
    EXPECT_EQ(device->StaticInfo().ConfigMinVersion(), -1);
    EXPECT_EQ(device->StaticInfo().SubVersion(), -1);
    EXPECT_EQ(device->level(), TEL_Device);
    EXPECT_EQ(device->name(), "Сигнал-20 (1.10)");
    EXPECT_EQ(device->NameOnly(), "Сигнал-20");
    device->SetLoaderMode(true);
    EXPECT_EQ(device->name(), "Сигнал-20 (1.10 - прибор в режиме загрузчика!)");
}

TEST_F(Device, LoaderModeTextFollowsTheActiveLanguage) {
    const char* source = std::getenv("ZONARI_SOURCE");
    ASSERT_NE(source, nullptr);
    TLangDataModule::CreateInstance(std::string(source) + "/data/lang/", 2);
    auto device = MakeDevice();
    device->SetLoaderMode(true);
    const std::string name = device->name();
    TLangDataModule::ReleaseInstance();
    EXPECT_EQ(name, "Сигнал-20 (1.10 - device in boot loader mode!)");
}

TEST_F(Device, StaticInfoCopiesAllFourValues) {
    TDeviceStaticInfo a, b;
    a.SetMonitorVersion(1);
    a.SetConfigVersion(2);
    a.SetConfigMinVersion(3);
    a.SetSubVersion(4);
    b.Assign(a);
    EXPECT_EQ(b.MonitorVersion(), 1);
    EXPECT_EQ(b.ConfigVersion(), 2);
    EXPECT_EQ(b.ConfigMinVersion(), 3);
    EXPECT_EQ(b.SubVersion(), 4);
}

TEST_F(Device, AddingElements) {
    auto device = MakeDevice();
    try {
        device->AddElement(nullptr);
        FAIL() << "no assertion failure";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "bad device element");
        EXPECT_EQ(e.Module(), "Device");
        EXPECT_EQ(e.Line(), 241);
    }

    // A fixed element of known type is just attached, with the device's ids.
    auto* relay = device->AddElement(std::make_unique<TStaticDeviceElement>(1, 9, "Реле 1"));
    EXPECT_EQ(relay->Parent(), device.get());
    EXPECT_EQ(relay->DeviceID(), 42);
    EXPECT_FALSE(relay->isLost());
    EXPECT_EQ(device->ElementSearchStasus(), dessStatick);

    // A fixed element whose type is not known yet is updated at once.
    auto* late = static_cast<TLateTypeElement*>(
        device->AddElement(std::make_unique<TLateTypeElement>(2, 8, "Считыватель")));
    EXPECT_TRUE(late->FKnown);

    // A loop of unknown type joins the search and takes the device's lost flag.
    auto* loop = AddLoop(*device, 3);
    EXPECT_TRUE(loop->isLost());
    EXPECT_TRUE(static_cast<bool>(loop->OnDeviceCallback()));
    EXPECT_EQ(device->ElementSearchStasus(), dessMustSearch);
    EXPECT_EQ(device->SearchElementCount(), 1u);
    EXPECT_EQ(loop->GetPath(), "/12/3");
}

TEST_F(Device, TypeSearchEndsWhenEveryLoopAnswered) {
    auto device = MakeDevice();
    auto* loop1 = AddLoop(*device, 1);
    auto* loop2 = AddLoop(*device, 2);
    device->SetisLost(false);

    device->RefreshElements(false);
    ASSERT_EQ(source->FCommands.size(), 2u);
    EXPECT_TRUE(source->FCommands[1].command == TStringBytes({0x39, 2, 1}));
    EXPECT_EQ(device->ElementSearchStasus(), dessInSearch);

    AnswerType(0, 7);
    EXPECT_EQ(device->ElementSearchStasus(), dessInSearch);
    EXPECT_EQ(device->CurrentElementSearch(), 1u);
    AnswerType(1, 0xFF); // the second loop's type stays unknown
    EXPECT_EQ(device->CurrentElementSearch(), 0u);
    EXPECT_EQ(device->ElementSearchStasus(), dessMustSearch);

    // Without force only the loops still unknown ask again.
    device->RefreshElements(false);
    ASSERT_EQ(source->FCommands.size(), 3u);
    EXPECT_TRUE(source->FCommands[2].command == TStringBytes({0x39, 2, 1}));
    EXPECT_EQ(loop1->FTypeRequests, 1);
    AnswerType(2, 4);
    // One end of type counted against two searched loops: the search is not over yet.
    EXPECT_EQ(device->ElementSearchStasus(), dessInSearch);

    // Forced: every dynamic loop forgets its type and asks again.
    device->RefreshElements(true);
    EXPECT_EQ(loop1->FResets, 1);
    EXPECT_EQ(loop2->FResets, 1);
    ASSERT_EQ(source->FCommands.size(), 5u);
    AnswerType(3, 7);
    AnswerType(4, 4);
    EXPECT_EQ(device->ElementSearchStasus(), dessSearched);
    EXPECT_TRUE(loop1->IsGoodType() && loop2->IsGoodType());
}

TEST_F(Device, ParameterReadingIsCountedAcrossElements) {
    auto device = MakeDevice();
    auto* loop1 = AddLoop(*device, 1);
    auto* loop2 = AddLoop(*device, 2);
    device->SetisLost(false);
    device->RefreshElements(false);
    AnswerType(0, 7);
    AnswerType(1, 4);
    ASSERT_EQ(device->ElementSearchStasus(), dessSearched);

    ASSERT_TRUE(loop1->update(false));
    ASSERT_TRUE(loop2->update(false));
    EXPECT_EQ(device->ElementSearchStasus(), dessParamUpd);
    EXPECT_EQ(device->UpdParamCount(), 2u);

    device->RefreshElements(true); // ignored while parameters are read
    EXPECT_EQ(loop1->FResets, 0);

    source->Answer(2, TStringBytes{0x1A, 1, 0, 1});
    EXPECT_EQ(device->ElementSearchStasus(), dessParamUpd);
    EXPECT_EQ(device->UpdParamCount(), 1u);
    source->Answer(3, TStringBytes{0x1A, 2, 0, 1});
    EXPECT_EQ(device->ElementSearchStasus(), dessSearched);
    EXPECT_EQ(device->UpdParamCount(), 0u);
}

TEST_F(Device, LosingTheDeviceDuringAReadingLeavesItSearched) {
    auto device = MakeDevice();
    auto* loop = AddLoop(*device, 1);
    device->SetisLost(false);
    device->RefreshElements(false);
    AnswerType(0, 7);
    ASSERT_TRUE(loop->update(false));
    ASSERT_EQ(device->ElementSearchStasus(), dessParamUpd);

    device->SetisLost(true);
    EXPECT_EQ(device->ElementSearchStasus(), dessSearched);
    EXPECT_TRUE(loop->isLost());
    EXPECT_FALSE(loop->IsUpdate());

    // Its loops end at once on their next update; the lost device ignores their reports.
    std::vector<TDeviceElement*> updated;
    loop->SetOnUpdate(
        TOnFullUpdateElement(this, 1, [&](TDeviceElement* e) { updated.push_back(e); }));
    EXPECT_FALSE(loop->update(false));
    EXPECT_EQ(updated.size(), 1u);
    EXPECT_EQ(device->ElementSearchStasus(), dessSearched);
    source->Answer(1, TStringBytes{0x1A, 1, 0, 1}); // the late answer still ends the reading
    EXPECT_EQ(device->ElementSearchStasus(), dessSearched);

    // A lost device that was only due to search keeps that state.
    auto other = MakeDevice();
    AddLoop(*other, 1);
    other->SetisLost(true);
    EXPECT_EQ(other->ElementSearchStasus(), dessMustSearch);
}

TEST_F(Device, RefreshWithoutDynamicLoopsGoesBackToStatic) {
    auto device = MakeDevice();
    device->RefreshElements(true);
    EXPECT_EQ(device->ElementSearchStasus(), dessStatick) << "nothing to search: nothing done";

    AddLoop(*device, 1);
    device->RemoveChild(1);
    device->SetisLost(false);
    device->RefreshElements(false);
    EXPECT_EQ(device->ElementSearchStasus(), dessStatick);
    EXPECT_TRUE(source->FCommands.empty());
}

TEST_F(Device, OnlyAControlPanelTakesDevices) {
    auto panel = MakeDevice(0);
    auto plain = MakeDevice(5);
    auto child = std::make_unique<TDevice>(3, nullptr, 43, 0, 7, "Извещатель", "2.00");
    EXPECT_FALSE(plain->AddChildDevice(child));
    ASSERT_NE(child, nullptr) << "refused devices stay with the caller";
    TDevice* hooked = child.get();
    EXPECT_TRUE(panel->AddChildDevice(child));
    EXPECT_EQ(hooked->Parent(), panel.get());
    EXPECT_EQ(hooked->GetPath(), "/12/3");

    // The hooked device is lost when either it or the panel is lost.
    panel->SetisLost(false);
    EXPECT_TRUE(hooked->isLost()) << "it had not been found yet";
    hooked->SetisLost(false);
    panel->SetisLost(true);
    EXPECT_TRUE(hooked->isLost());
    panel->SetisLost(false);
    EXPECT_TRUE(hooked->isLost()) << "stays lost until it is found itself";
    hooked->SetisLost(false);
    panel->SetisLost(false);
    EXPECT_FALSE(hooked->isLost());
}

TEST_F(Device, StaticInfoIsReadWithThreeCommands) {
    auto device = MakeDevice();
    device->UpdateStaticInfo();
    ASSERT_EQ(source->FCommands.size(), 3u);
    EXPECT_TRUE(source->FCommands[0].command == TStringBytes({0x53, 0, 0}));
    EXPECT_TRUE(source->FCommands[1].command == TStringBytes({0x3F, 0x29, 0}));
    EXPECT_TRUE(source->FCommands[2].command == TStringBytes({0x0D, 0, 0}));
    EXPECT_EQ(source->FCommands[2].DeviceID, 42);

    source->Answer(0, TStringBytes{0x00, 1, 2, 3, 4, 5, 0x21});
    source->Answer(1, TStringBytes{0x3E, 0x29, 0x34, 0x12, 0x10, 0x00});
    source->Answer(2, TStringBytes{0x54, 0, 77});
    EXPECT_EQ(device->StaticInfo().SubVersion(), 0x21);
    EXPECT_EQ(device->StaticInfo().ConfigVersion(), 0x1234);
    EXPECT_EQ(device->StaticInfo().ConfigMinVersion(), 0x10);
    EXPECT_EQ(device->StaticInfo().MonitorVersion(), 77);

    // Short answers make the values unknown again; empty ones change nothing.
    source->Answer(0, TStringBytes{0x00, 1, 2, 3, 4, 5, 6, 7});
    source->Answer(1, TStringBytes{0x3E, 0x29, 0x34, 0x12, 0x10});
    source->Answer(2, TStringBytes{0x54, 0});
    EXPECT_EQ(device->StaticInfo().SubVersion(), -1);
    EXPECT_EQ(device->StaticInfo().ConfigVersion(), -1);
    EXPECT_EQ(device->StaticInfo().ConfigMinVersion(), -1);
    EXPECT_EQ(device->StaticInfo().MonitorVersion(), -1);
    device->StaticInfo().SetMonitorVersion(5);
    source->Answer(2, TStringBytes());
    EXPECT_EQ(device->StaticInfo().MonitorVersion(), 5);

    // An answer after the device was released is dropped.
    device.reset();
    source->Answer(2, TStringBytes{0x54, 0, 1});
}

} // namespace
