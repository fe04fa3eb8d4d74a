#include "FakeNodes.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records its own release so ownership can be observed.
class TTrackedNode : public TPlainNode {
public:
    TTrackedNode(std::uint32_t id, int* released) : TPlainNode(id), FReleased(released) {}
    ~TTrackedNode() override { ++*FReleased; }
    int* FReleased;
};

struct TTree {
    TFakeDataSource source{0};
    TFakeLine* line = nullptr;
    ITreeInterface* device = nullptr;
    ITreeInterface* element = nullptr;

    TTree() {
        line = static_cast<TFakeLine*>(source.AddChild(std::make_unique<TFakeLine>(3)));
        device = line->AddChild(std::make_unique<TPlainNode>(12));
        element = device->AddChild(std::make_unique<TPlainNode>(5));
    }
};

TEST(TreeNode, PathIsTheChainOfTreeIds) {
    TTree tree;
    EXPECT_EQ(tree.source.GetPath(), "/0");
    EXPECT_EQ(tree.line->GetPath(), "/0/3");
    EXPECT_EQ(tree.element->GetPath(), "/0/3/12/5");
    EXPECT_EQ(tree.element->Parent(), tree.device);

    // The path follows id changes of the node and of its ancestors.
    tree.line->SetTreeID(4);
    tree.source.SetTreeID(7);
    EXPECT_EQ(tree.element->GetPath(), "/7/4/12/5");
    EXPECT_EQ(tree.source.GetPath(), "/7");
}

TEST(TreeNode, FindElementTakesTheFirstDirectChildWithTheId) {
    TPlainNode root(1);
    ITreeInterface* first = root.AddChild(std::make_unique<TPlainNode>(9));
    ITreeInterface* second = root.AddChild(std::make_unique<TPlainNode>(9));
    second->AddChild(std::make_unique<TPlainNode>(4));

    EXPECT_EQ(root.FindElement(9), first);
    EXPECT_EQ(root.FindElement(4), nullptr) << "grandchildren are not searched";
    EXPECT_EQ(root.FindElement(8), nullptr);
}

// Past a few children the node finds them by an index: it must answer as the walk of the
// list would, through duplicates, removals and id changes.
TEST(TreeNode, ALongChildListAnswersAsItsWalkWould) {
    TPlainNode root(1);
    const std::uint32_t count = TTreeChildIndex::ScanLimit * 4;
    std::vector<ITreeInterface*> children;
    for (std::uint32_t id = 0; id < count; ++id) {
        children.push_back(root.AddChild(std::make_unique<TPlainNode>(id)));
    }
    ITreeInterface* duplicate = root.AddChild(std::make_unique<TPlainNode>(5));
    const auto walk = [&root](std::uint32_t id) -> ITreeInterface* {
        for (const auto& child : root.Childs()) {
            if (child->TreeID() == id) {
                return child.get();
            }
        }
        return nullptr;
    };
    const auto agrees = [&] {
        for (std::uint32_t id = 0; id <= count + 2; ++id) {
            if (root.FindElement(id) != walk(id)) {
                return ::testing::AssertionFailure() << "id " << id;
            }
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_EQ(root.FindElement(5), children[5]) << "the first of two with the id";
    EXPECT_TRUE(agrees());

    root.RemoveChild(5);
    EXPECT_EQ(root.FindElement(5), duplicate) << "the later one takes its place";
    root.RemoveChild(5);
    EXPECT_EQ(root.FindElement(5), nullptr);
    EXPECT_TRUE(agrees());

    children[7]->SetTreeID(count + 1);
    EXPECT_EQ(root.FindElement(7), nullptr);
    EXPECT_EQ(root.FindElement(count + 1), children[7]);
    // Renamed onto an id an earlier child has: the earlier one stays the first.
    children[9]->SetTreeID(3);
    EXPECT_EQ(root.FindElement(3), children[3]);
    root.RemoveChild(3);
    EXPECT_EQ(root.FindElement(3), children[9]);
    EXPECT_TRUE(agrees());

    // Taken out, not released: the caller holds it, the list no longer.
    const std::unique_ptr<ITreeInterface> taken = root.TakeChild(count + 1);
    EXPECT_EQ(taken.get(), children[7]);
    EXPECT_EQ(root.FindElement(count + 1), nullptr);
    EXPECT_EQ(root.TakeChild(count + 1), nullptr);
    EXPECT_TRUE(agrees());

    root.clear();
    EXPECT_EQ(root.FindElement(0), nullptr);
    ITreeInterface* again = root.AddChild(std::make_unique<TPlainNode>(0));
    EXPECT_EQ(root.FindElement(0), again);
}

TEST(TreeNode, RemoveChildReleasesOnlyTheFirstMatchAndItsSubtree) {
    int released = 0;
    TPlainNode root(1);
    ITreeInterface* first = root.AddChild(std::make_unique<TTrackedNode>(2, &released));
    first->AddChild(std::make_unique<TTrackedNode>(20, &released));
    ITreeInterface* second = root.AddChild(std::make_unique<TTrackedNode>(2, &released));

    root.RemoveChild(77);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(root.ChildCount(), 2u);

    root.RemoveChild(2);
    EXPECT_EQ(released, 2) << "the child and its own child";
    ASSERT_EQ(root.ChildCount(), 1u);
    EXPECT_EQ(root.Child(0), second);
}

TEST(TreeNode, ClearAndReleaseFreeTheWholeSubtree) {
    int released = 0;
    {
        TPlainNode root(1);
        ITreeInterface* child = root.AddChild(std::make_unique<TTrackedNode>(2, &released));
        child->AddChild(std::make_unique<TTrackedNode>(3, &released));
        root.AddChild(std::make_unique<TTrackedNode>(4, &released));
        root.clear();
        EXPECT_EQ(released, 3);
        EXPECT_EQ(root.ChildCount(), 0u);
        root.AddChild(std::make_unique<TTrackedNode>(5, &released));
    }
    EXPECT_EQ(released, 4);
}

TEST(TreeNode, LostFlagReachesEveryDescendantBothWays) {
    TTree tree;
    tree.source.SetisLost(true);
    const std::vector<const ITreeInterface*> nodes{&tree.source, tree.line, tree.device,
                                                   tree.element};
    for (const ITreeInterface* node : nodes) {
        EXPECT_TRUE(node->isLost()) << node->GetPath();
    }
    tree.line->SetisLost(false);
    EXPECT_TRUE(tree.source.isLost());
    EXPECT_FALSE(tree.line->isLost());
    EXPECT_FALSE(tree.element->isLost());
}

TEST(TreeNode, LosingALineStopsItsFastSearchFirst) {
    TTree tree;
    tree.line->StartFastSearch();
    tree.source.SetisLost(true);
    EXPECT_EQ(tree.line->FStopCount, 1);
    EXPECT_FALSE(tree.line->FLostWhenStopped) << "the search is stopped before the flag is set";
    EXPECT_TRUE(tree.line->isLost());

    // No search running: nothing to stop.
    tree.line->SetisLost(true);
    EXPECT_EQ(tree.line->FStopCount, 1);
    EXPECT_EQ(tree.line->ImageIndex(), -1);
    EXPECT_FALSE(tree.line->FastSearchSupport());
}

TEST(TreeNode, LevelsOfTheNodeKinds) {
    TTree tree;
    EXPECT_EQ(tree.source.level(), TEL_Adapter);
    EXPECT_EQ(tree.line->level(), TEL_Line);
    EXPECT_EQ(static_cast<int>(TEL_Param), 3);
}

struct TUriCase {
    const char* uri;
    bool called;
    const char* host;
    std::int32_t port;
};

class EthernetUri : public ::testing::TestWithParam<TUriCase> {};

TEST_P(EthernetUri, OnlyHostColonNumberReachesTheDataSource) {
    const TUriCase& c = GetParam();
    TFakeDataSource source(0);
    const bool result = source.AddEthernetLine(std::string(c.uri), PT_Velta, false);
    EXPECT_EQ(result, c.called);
    if (c.called) {
        ASSERT_EQ(source.FEthernetCalls.size(), 1u);
        EXPECT_EQ(source.FEthernetCalls[0].first, c.host);
        EXPECT_EQ(source.FEthernetCalls[0].second, c.port);
    } else {
        EXPECT_TRUE(source.FEthernetCalls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    TreeDevice, EthernetUri,
    ::testing::Values(TUriCase{"10.0.0.7:4001", true, "10.0.0.7", 4001},
                      TUriCase{"conv:0", true, "conv", 0}, TUriCase{":502", true, "", 502},
                      TUriCase{"", false, "", 0}, TUriCase{"10.0.0.7", false, "", 0},
                      TUriCase{"a:1:2", false, "", 0}, TUriCase{"host:", false, "", 0},
                      TUriCase{"host:-1", false, "", 0}, TUriCase{"host:12ab", false, "", 0},
                      TUriCase{"host:99999999999", false, "", 0}));

TEST(TreeDevice, EventRaisersPassTheAdapterNumberAndDoNothingWhenUnset) {
    TFakeDataSource source(5);
    // Unset events are silently skipped.
    source.DoAddLine(3, "/5/3");
    source.DoAdapterError(1, "x");

    std::vector<std::string> seen;
    source.SetOnAddLine(
        TOnLineUpdateEvent(&seen, 1, [&](std::int32_t a, std::int32_t id, const std::string& path) {
            seen.push_back(std::to_string(a) + " " + std::to_string(id) + " " + path);
        }));
    source.SetOnAdapterError(TOnAdapterErrorEvent(
        &seen, 2, [&](std::int32_t a, std::int32_t err, const std::string& text) {
            seen.push_back(std::to_string(a) + " " + std::to_string(err) + " " + text);
        }));
    source.DoAddLine(3, "/5/3");
    source.DoAdapterError(17, "boom");
    // Line events carry the adapter number (0); errors carry the data source's tree id.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 3 /5/3", "5 17 boom"}));
}

TEST(TreeDevice, DefaultsOfTheOptionalOperations) {
    TFakeDataSource source(0);
    std::vector<std::string> rates{"keep"};
    EXPECT_FALSE(source.FillBaudrateList(rates));
    EXPECT_EQ(rates, std::vector<std::string>{"keep"});
    EXPECT_TRUE(source.GetPresetLineList().empty());
    EXPECT_FALSE(source.AddComLine(1, PT_Velta, 9600, true));
    EXPECT_EQ(source.getConnectState(), CS_UNKNOWN);
}

TEST(TreeDevice, MakeJsonWritesTheAdapterObjectInOrder) {
    TFakeDataSource source(0);
    const auto json = ITreeDevice::MakeJson(source);
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->dump(),
              R"({"adapter":"local","id":0,"params":{},"lines":[{"type":"com","number":3}]})");

    source.FSaveLines = false;
    EXPECT_FALSE(ITreeDevice::MakeJson(source).has_value());
    source.FSaveLines = true;
    source.FSaveParams = false;
    EXPECT_FALSE(ITreeDevice::MakeJson(source).has_value());
}

} // namespace
