#include "core/CollectElements.h"

#include "FakeElements.h"
#include "FakeNodes.h"
#include "core/Device.h"

#include <gtest/gtest.h>

namespace {

using CollectElementsTest = DeviceModelTest;

TEST_F(CollectElementsTest, ElementsOfPanelsAndHookedDevicesInTreeOrder) {
    TFakeLine line(4, source);
    auto panel = std::make_unique<TDevice>(1, nullptr, 41, 0, 0, "Пульт", "1.00");
    auto hooked = std::make_unique<TDevice>(3, nullptr, 43, 0, 7, "Извещатель", "2.00");
    auto* panelFirst = panel->AddElement(std::make_unique<TStaticDeviceElement>(1, 9, "Реле 1"));
    auto* panelSecond = panel->AddElement(std::make_unique<TStaticDeviceElement>(2, 9, "Реле 2"));
    auto* hookedFirst = hooked->AddElement(std::make_unique<TStaticDeviceElement>(1, 9, "Реле"));
    TDevice* hookedDevice = hooked.get();
    ASSERT_TRUE(panel->AddChildDevice(hooked));
    line.AddChild(std::move(panel));
    // A device without elements adds nothing.
    line.AddChild(std::make_unique<TDevice>(2, nullptr, 42, 0, 5, "Сигнал-20", "1.10"));

    std::vector<ITreeInterface*> list{&line}; // appended to, never cleared
    CollectElements(line, list);
    const std::vector<ITreeInterface*> expected{&line, panelFirst, panelSecond, hookedFirst};
    EXPECT_EQ(list, expected);

    // A device or an element alone.
    std::vector<ITreeInterface*> ofHooked;
    CollectElements(*hookedDevice, ofHooked);
    EXPECT_EQ(ofHooked, std::vector<ITreeInterface*>{hookedFirst});
    std::vector<ITreeInterface*> ofElement;
    CollectElements(*panelSecond, ofElement);
    EXPECT_EQ(ofElement, std::vector<ITreeInterface*>{panelSecond});
}

} // namespace
