// The delete dialog lists the lines of a local data source or the hubs, enables OK only
// while something is checked and removes what is checked.

#include "ui/linedialogs/DeleteLineModel.h"

#include "core/DeviceController.h"
#include "support/RecordingSource.h"

#include <gtest/gtest.h>

namespace {

// Records every id that RemoveLine is called with, in call order, before removing the child. This
// lets a test see exactly which lines Apply removed.
class TRemovingSource : public TRecordingSource {
public:
    using TRecordingSource::TRecordingSource;
    void RemoveLine(std::uint32_t id) override {
        FRemoved.push_back(id);
        RemoveChild(id);
    }
    std::vector<std::uint32_t> FRemoved;
};

TEST(DeleteLineModel, RemovesTheCheckedLinesOfTheChosenSource) {
    TDeviceController controller;
    TRemovingSource local(1);
    TRemovingSource hub(2, AT_HUB);
    local.AddCom(3, 9600, PT_Velta, false);
    local.AddCom(4, 9600, PT_Velta, false);
    local.AddCom(7, 9600, PT_Velta, false);
    // In COM-line mode only the local source is offered as an adapter, and the hub is left out.
    // With a single choice the selector is disabled and the rows are that source's three lines, in
    // the order they were added.
    TDeleteLineModel model({&local, &hub}, efmCOMLine);
    EXPECT_EQ(model.AdapterItems(), std::vector<std::string>{"source 1"});
    EXPECT_FALSE(model.AdapterSelectorEnabled());
    ASSERT_EQ(model.Items().size(), 3u);
    EXPECT_EQ(model.Items()[1].Name, "COM4");
    EXPECT_FALSE(model.OkEnabled());
    // OK turns on once any row is checked. Unchecking row 2 and checking it again leaves it
    // checked, so Apply removes ids 3 and 7 in row order, not in the order they were checked.
    model.SetChecked(2, true);
    model.SetChecked(0, true);
    EXPECT_TRUE(model.OkEnabled());
    model.SetChecked(2, false);
    model.SetChecked(2, true);
    EXPECT_EQ(model.QuestionKey(), "IDS_LINE_DEL");
    model.Apply(controller);
    EXPECT_EQ(local.FRemoved, (std::vector<std::uint32_t>{3, 7}));
    // After Apply the rows are rebuilt from the lines that remain, and none is checked, so OK is
    // off again.
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_EQ(model.Items()[0].Id, 4);
    EXPECT_FALSE(model.OkEnabled());
}

// In hub mode the rows are the two hub adapters, and the local source is excluded. Row 1 is hubB,
// and Apply deletes it through the controller.
TEST(DeleteLineModel, HubModeListsTheHubsAndDeletesThemFromTheController) {
    TDeviceController controller;
    auto local = std::make_unique<TRecordingSource>(controller.GetFreeId());
    auto hubA = std::make_unique<TRecordingSource>(controller.GetFreeId(), AT_HUB);
    auto hubB = std::make_unique<TRecordingSource>(controller.GetFreeId(), AT_HUB);
    const std::int32_t idB = hubB->AdapterID();
    std::vector<ITreeDevice*> all{local.get(), hubA.get(), hubB.get()};
    // AddAdapter takes the unique_ptr, so the raw pointers and hubB's id are read beforehand.
    ASSERT_TRUE(controller.AddAdapter(local));
    ASSERT_TRUE(controller.AddAdapter(hubA));
    ASSERT_TRUE(controller.AddAdapter(hubB));
    TDeleteLineModel model(all, efmHub);
    EXPECT_EQ(model.QuestionKey(), "IDS_HUB_DEL");
    ASSERT_EQ(model.Items().size(), 2u);
    model.SetChecked(1, true);
    model.Apply(controller);
    // AdapterByID throws for an id that is no longer registered, and keeps working for the hub
    // that stayed.
    EXPECT_THROW(controller.AdapterByID(idB), std::exception);
    EXPECT_NO_THROW(controller.AdapterByID(all[1]->AdapterID()));
}

TEST(DeleteLineModel, ALineNamesTheDeviceItIsAttachedTo) {
    TRemovingSource local(1);
    local.AddCom(2, 9600, PT_Velta, false);
    local.AddCom(3, 9600, PT_Velta, false);
    // The callback gives a line's attached device text. A non-empty result is appended in
    // parentheses, and an empty one leaves the plain line name.
    TDeleteLineModel model({&local}, efmCOMLine, [](const ITreeInterface& line) {
        return line.name() == "COM2" ? std::string("/dev/ttyUSB0") : std::string();
    });
    ASSERT_EQ(model.Items().size(), 2u);
    EXPECT_EQ(model.Items()[0].Name, "COM2 (/dev/ttyUSB0)");
    EXPECT_EQ(model.Items()[1].Name, "COM3");
}

} // namespace
