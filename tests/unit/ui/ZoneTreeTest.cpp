// The content of the zone selection window without a widget: the tree over the display
// list, tri-state checks, the elements OK hands over, path lookup and the notifications.

#include "ui/zones/ZoneTree.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "support/RecordingSource.h"

#include <gtest/gtest.h>

namespace {

// Records what a view is told.
class TRecordingView : public IZoneTreeView {
public:
    // Each notification is logged as a word plus the node's caption, with the row for inserts and
    // removals, so tests can compare the exact order.
    void AboutToInsert(TZoneNode& parent, std::size_t row) override {
        Log.push_back("insert " + Caption(parent) + " " + std::to_string(row));
    }
    void AboutToRemove(TZoneNode& parent, std::size_t row) override {
        Log.push_back("remove " + Caption(parent) + " " + std::to_string(row));
    }
    void Changed(TZoneNode& node) override { Log.push_back("changed " + Caption(node)); }
    void ExpandedChanged(TZoneNode& node) override {
        Log.push_back((node.Expanded ? "expand " : "collapse ") + Caption(node));
    }
    // The root node has no object and is captioned "root"; other nodes use their object's path.
    static std::string Caption(const TZoneNode& node) {
        return node.Object == nullptr ? "root" : node.Object->GetPath();
    }
    std::vector<std::string> Log;
};

class ZoneTreeTest : public ::testing::Test {
protected:
    // Data source 0 with line 3 (devices 12 and 14, three loops each) and line 5 (empty);
    // data source 1 (a hub) without lines.
    void SetUp() override {
        // The raw pointer is taken before the unique_ptr goes to AddAdapter, so local still
        // reaches the source afterwards.
        auto source = std::make_unique<TRecordingSource>(0);
        local = source.get();
        ASSERT_TRUE(controller.AddAdapter(source));
        local->AddCom(3, 9600, PT_Velta, true);
        local->AddCom(5, 9600, PT_Velta, true);
        // Child 0 is the line with ID 3 (path /0/3); the devices and their three loops go under
        // it, so the line with ID 5 stays empty.
        line = local->Child(0);
        for (std::uint32_t id : {12u, 14u}) {
            auto device = std::make_unique<TDevice>(id, line, static_cast<std::int32_t>(id), 0, 5,
                                                    "device", "1.10");
            for (std::uint32_t loop = 1; loop <= 3; ++loop) {
                device->AddElement(std::make_unique<TStaticDeviceElement>(
                    loop, 3, "loop " + std::to_string(loop)));
            }
            line->AddChild(std::move(device));
        }
        auto hub = std::make_unique<TRecordingSource>(1, AT_HUB);
        ASSERT_TRUE(controller.AddAdapter(hub));
    }
    // Looks a node up by its exact path and records a test failure when it is missing.
    TZoneNode& At(const std::string& path) {
        TZoneNode* node = tree.FindExact(path);
        EXPECT_NE(node, nullptr) << path;
        return *node;
    }
    std::vector<std::string> Paths(const std::vector<ITreeInterface*>& objects) {
        std::vector<std::string> paths;
        for (const ITreeInterface* object : objects) {
            paths.push_back(object->GetPath());
        }
        return paths;
    }

    TDeviceController controller;
    TRecordingSource* local = nullptr;
    ITreeInterface* line = nullptr;
    TZoneTree tree;
};

// Build mirrors the controller's display list with paths made of tree IDs. Sources and lines start
// expanded, devices and elements start collapsed, and every node starts unchecked.
TEST_F(ZoneTreeTest, BuildMirrorsTheDisplayListWithSourcesAndLinesExpanded) {
    tree.Build(controller);
    ASSERT_EQ(tree.Root().Children.size(), 2u);
    EXPECT_EQ(tree.Root().Children[0]->Object, local);
    EXPECT_EQ(tree.Root().Children[1]->Object->TreeID(), 1u);
    TZoneNode& source = *tree.Root().Children[0];
    ASSERT_EQ(source.Children.size(), 2u);
    EXPECT_EQ(source.Children[0]->Object, line);
    ASSERT_EQ(source.Children[0]->Children.size(), 2u);
    EXPECT_EQ(At("/0/3/14").Children.size(), 3u);
    EXPECT_EQ(At("/0/3/14/2").Parent, &At("/0/3/14"));

    struct TCase {
        const char* Path;
        bool Expanded;
    };
    for (const TCase& c : {TCase{"/0", true},
                           {"/1", true},
                           {"/0/3", true},
                           {"/0/5", true},
                           {"/0/3/12", false},
                           {"/0/3/12/1", false}}) {
        EXPECT_EQ(At(c.Path).Expanded, c.Expanded) << c.Path;
        EXPECT_EQ(At(c.Path).Check, ZC_Unchecked) << c.Path;
    }
}

// A parent is checked or unchecked only when all its children agree; any disagreement, or any
// mixed child, makes it mixed.
TEST(ZoneParentCheck, FollowsTheChildren) {
    struct TCase {
        std::vector<EZoneCheck> Children;
        EZoneCheck Parent;
    };
    const TCase cases[] = {
        {{ZC_Checked, ZC_Checked}, ZC_Checked}, {{ZC_Unchecked, ZC_Unchecked}, ZC_Unchecked},
        {{ZC_Checked, ZC_Unchecked}, ZC_Mixed}, {{ZC_Mixed, ZC_Checked}, ZC_Mixed},
        {{ZC_Unchecked, ZC_Mixed}, ZC_Mixed},   {{ZC_Checked}, ZC_Checked},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ParentCheck(c.Children), c.Parent);
    }
}

// Checking one loop makes each ancestor mixed; checking a node reaches its whole subtree and then
// recomputes the ancestors.
TEST_F(ZoneTreeTest, ACheckReachesTheSubtreeAndTheAncestorsFollow) {
    tree.Build(controller);
    tree.SetCheck(At("/0/3/12/2"), true);
    EXPECT_EQ(At("/0/3/12").Check, ZC_Mixed);
    EXPECT_EQ(At("/0/3").Check, ZC_Mixed);
    EXPECT_EQ(At("/0").Check, ZC_Mixed);

    // A click on a mixed device checks all its loops.
    tree.SetCheck(At("/0/3/12"), true);
    for (const char* loop : {"/0/3/12/1", "/0/3/12/2", "/0/3/12/3"}) {
        EXPECT_EQ(At(loop).Check, ZC_Checked) << loop;
    }
    EXPECT_EQ(At("/0/3").Check, ZC_Mixed); // device 14 still unchecked
    tree.SetCheck(At("/0/3/14"), true);
    EXPECT_EQ(At("/0/3").Check, ZC_Checked);
    EXPECT_EQ(At("/0").Check, ZC_Mixed); // line 5 has no device and stays unchecked

    tree.SetCheck(At("/0/3"), false);
    EXPECT_EQ(At("/0/3/14/3").Check, ZC_Unchecked);
    EXPECT_EQ(At("/0").Check, ZC_Unchecked);

    // Checking source 0 reaches the empty line and every loop but leaves the other source /1
    // alone.
    tree.SetCheck(At("/0"), true);
    EXPECT_EQ(At("/0/5").Check, ZC_Checked);
    EXPECT_EQ(At("/0/3/14/1").Check, ZC_Checked);
    EXPECT_EQ(At("/1").Check, ZC_Unchecked);
}

// The three loops are checked out of order, yet CheckedElements returns them in tree order, and
// each has its model Checked flag set.
TEST_F(ZoneTreeTest, OkHandsOverTheCheckedElementsInTreeOrder) {
    tree.Build(controller);
    tree.SetCheck(At("/0/3/14/3"), true);
    tree.SetCheck(At("/0/3/12/2"), true);
    tree.SetCheck(At("/0/3/14/1"), true);
    const auto chosen = tree.CheckedElements();
    EXPECT_EQ(Paths(chosen), (std::vector<std::string>{"/0/3/12/2", "/0/3/14/1", "/0/3/14/3"}));
    for (ITreeInterface* element : chosen) {
        EXPECT_TRUE(element->Checked());
    }
}

// A loop starts checked only when it is both in the controller's selected list and has its own
// Checked flag set; either one alone leaves it unchecked.
TEST_F(ZoneTreeTest, TheSelectedListComesBackCheckedWhenItsFlagIsSet) {
    ITreeInterface* device12 = line->Child(0);
    ITreeInterface* device14 = line->Child(1);
    for (ITreeInterface* element :
         {device12->Child(0), device12->Child(1), device12->Child(2), device14->Child(1)}) {
        element->SetChecked(true);
        controller.SelectedList().push_back(element);
    }
    device14->Child(2)->SetChecked(true); // flag set, not selected: stays unchecked
    controller.SelectedList().push_back(device14->Child(0)); // selected, flag clear
    tree.Build(controller);
    EXPECT_EQ(At("/0/3/12").Check, ZC_Checked);
    EXPECT_EQ(At("/0/3/14").Check, ZC_Mixed);
    EXPECT_EQ(At("/0/3/14/1").Check, ZC_Unchecked);
    EXPECT_EQ(At("/0/3/14/2").Check, ZC_Checked);
    EXPECT_EQ(At("/0/3/14/3").Check, ZC_Unchecked);
    EXPECT_EQ(At("/0/3").Check, ZC_Mixed);
}

// FindNearest follows the path as far as it matches and returns the deepest node reached, or the
// root when the first step fails. FindExact returns null unless the whole path matches.
TEST_F(ZoneTreeTest, PathLookupInNearestAndExactForm) {
    tree.Build(controller);
    struct TCase {
        const char* Path;
        const char* Nearest; // caption of the deepest node reached
        bool Exact;
    };
    const TCase cases[] = {
        {"/0/3/12/2", "/0/3/12/2", true},
        {"/0/3/13", "/0/3", false},
        {"/0/3/12/9", "/0/3/12", false},
        {"/7/3", "root", false},
        {"/1", "/1", true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TRecordingView::Caption(*tree.FindNearest(c.Path)), c.Nearest) << c.Path;
        EXPECT_EQ(tree.FindExact(c.Path) != nullptr, c.Exact) << c.Path;
    }
}

// Adding device 20 under the collapsed empty line inserts it at row 0 with its loop, then expands
// and repaints the line. The parent's check is recomputed with the new device unchecked.
TEST_F(ZoneTreeTest, AFoundDeviceArrivesWithItsSubtreeAndOpensItsLine) {
    ITreeInterface* empty = local->Child(1);
    tree.Build(controller);
    tree.SetExpanded(At("/0/5"), false);
    tree.SetCheck(At("/0/3"), true);
    TRecordingView view;
    tree.SetView(&view);

    auto device = std::make_unique<TDevice>(20, empty, 20, 0, 7, "new", "2.00");
    device->AddElement(std::make_unique<TStaticDeviceElement>(1, 9, "relay"));
    empty->AddChild(std::move(device));
    tree.ObjectAdded("/0/5/20", 20);
    ASSERT_NE(tree.FindExact("/0/5/20/1"), nullptr);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"insert /0/5 0", "expand /0/5", "changed /0/5"}));
    EXPECT_EQ(At("/0").Check, ZC_Mixed); // the new device is unchecked

    // Found again: it and the siblings after it are repainted, nothing is added.
    view.Log.clear();
    tree.ObjectAdded("/0/3/12", 12);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"changed /0/3/12", "changed /0/3/14"}));
    EXPECT_EQ(At("/0/3").Children.size(), 2u);

    // An object the model does not have is not added.
    view.Log.clear();
    tree.ObjectAdded("/0/3/30", 30);
    EXPECT_TRUE(view.Log.empty());
}

TEST_F(ZoneTreeTest, ARemovedLineLeavesWithItsSubtreeAndTheParentFollows) {
    tree.Build(controller);
    tree.SetCheck(At("/0/5"), true);
    EXPECT_EQ(At("/0").Check, ZC_Mixed);
    TRecordingView view;
    tree.SetView(&view);
    tree.ObjectRemoved("/0/5");
    EXPECT_EQ(tree.FindExact("/0/5"), nullptr);
    EXPECT_EQ(At("/0").Check, ZC_Unchecked);
    EXPECT_EQ(view.Log.front(), "remove /0 1");
    tree.ObjectRemoved("/1");
    EXPECT_EQ(tree.Root().Children.size(), 1u);
}

// SearchProgress stores the count on the line. Reading loop 2 of device 12 collapses that loop and
// sets the device's progress to 2.
TEST_F(ZoneTreeTest, ProgressOfTheSearchAndOfTheElementReading) {
    tree.Build(controller);
    tree.SearchProgress("/0/3", 42);
    EXPECT_EQ(At("/0/3").Progress, 42);

    tree.SetExpanded(At("/0/3/12/2"), true);
    auto* element = dynamic_cast<TDeviceElement*>(line->Child(0)->Child(1));
    ASSERT_NE(element, nullptr);
    tree.ElementRead(*element);
    EXPECT_FALSE(At("/0/3/12/2").Expanded);
    EXPECT_EQ(At("/0/3/12").Progress, 2);
}

// SetAllExpanded reaches every level, sources included, in both directions.
TEST_F(ZoneTreeTest, ExpandAllAndCollapseAll) {
    tree.Build(controller);
    tree.SetAllExpanded(true);
    EXPECT_TRUE(At("/0/3/14").Expanded);
    tree.SetAllExpanded(false);
    EXPECT_FALSE(At("/0/3/14").Expanded);
    EXPECT_FALSE(At("/0").Expanded);
}

} // namespace
