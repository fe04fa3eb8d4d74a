#include "core/DeviceController.h"

#include "FakeNodes.h"
#include "core/ItemNotFound.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// A window-like listener: a method bound to an object, as the windows register them.
class TWindow {
public:
    explicit TWindow(std::vector<std::string>* journal, std::string name, bool raises = false)
        : FJournal(journal), FName(std::move(name)), FRaises(raises) {}

    void OnLineAdded(std::int32_t adapter, std::int32_t id, const std::string& path) {
        FJournal->push_back(FName + " line " + std::to_string(adapter) + " " + std::to_string(id) +
                            " " + path);
        if (FRaises) {
            throw std::runtime_error("window failed");
        }
    }
    void OnOtherLineAdded(std::int32_t, std::int32_t, const std::string&) {
        FJournal->push_back(FName + " other");
    }

    std::vector<std::string>* FJournal;
    std::string FName;
    bool FRaises;
};

class DeviceController : public ::testing::Test {
protected:
    TFakeDataSource* Add(std::uint32_t id, std::string name = "fake") {
        auto source = std::make_unique<TFakeDataSource>(id, std::move(name), &journal);
        TFakeDataSource* raw = source.get();
        EXPECT_TRUE(controller.AddAdapter(source));
        EXPECT_EQ(source, nullptr);
        return raw;
    }

    std::vector<std::string> journal;
    TDeviceController controller;
};

TEST_F(DeviceController, FreeIdsStepPastRegisteredDataSources) {
    EXPECT_EQ(controller.GetFreeId(), 0u);
    EXPECT_EQ(controller.GetFreeId(), 1u);
    Add(7);
    EXPECT_EQ(controller.GetFreeId(), 8u);
    Add(3); // a lower id does not move the counter back
    EXPECT_EQ(controller.GetFreeId(), 9u);
}

TEST_F(DeviceController, AddAdapterRegistersNamesAndConnects) {
    TFakeDataSource* local = Add(0, "Локальные линии");
    EXPECT_EQ(journal, std::vector<std::string>{"connect Локальные линии"});
    ASSERT_EQ(controller.AdapterList().size(), 1u);
    EXPECT_EQ(controller.AdapterList()[0]->FID, 0);
    EXPECT_EQ(controller.AdapterList()[0]->FName, "Локальные линии");
    EXPECT_EQ(controller.AdapterByID(0), local);
    EXPECT_EQ(controller.AdapterByIndex(0), local);
    EXPECT_THROW(controller.AdapterByID(1), EItemNotFound);
    EXPECT_THROW(controller.AdapterByIndex(1), EItemNotFound);
}

TEST_F(DeviceController, ASecondDataSourceUnderAUsedIdIsRejectedAndStaysWithTheCaller) {
    TFakeDataSource* first = Add(4, "first");
    auto second = std::make_unique<TFakeDataSource>(4, "second", &journal);
    EXPECT_FALSE(controller.AddAdapter(second));
    ASSERT_NE(second, nullptr) << "the caller keeps the rejected object";
    EXPECT_EQ(controller.AdapterByID(4), first);
    EXPECT_EQ(controller.AdapterList().size(), 1u);
    EXPECT_EQ(journal, std::vector<std::string>{"connect first"});
    EXPECT_FALSE(second->OnAddLine()) << "the rejected one is not wired";
}

TEST_F(DeviceController, EventsReachListenersInOrderDespiteARaisingOne) {
    TWindow a(&journal, "a", /*raises=*/true), b(&journal, "b");
    controller.AddAddLineListener(TOnLineUpdateEvent::Bind(&a, &TWindow::OnLineAdded));
    controller.AddAddLineListener(TOnLineUpdateEvent::Bind(&b, &TWindow::OnLineAdded));
    TFakeDataSource* source = Add(2);
    journal.clear();

    EXPECT_NO_THROW(source->DoAddLine(3, "/2/3"));
    EXPECT_EQ(journal, (std::vector<std::string>{"a line 0 3 /2/3", "b line 0 3 /2/3"}));
}

TEST_F(DeviceController, EveryDataSourceEventIsWiredToItsOwnListeners) {
    std::vector<std::string> seen;
    auto note = [&seen](std::string text) { seen.push_back(std::move(text)); };
    controller.AddFindDeviceListener(TOnAddNewElement(
        this, 1,
        [&](std::int32_t a, std::int32_t id, std::int32_t type, const std::string& v,
            const std::string& p) {
            note("found " + std::to_string(a) + std::to_string(id) + std::to_string(type) + v + p);
        }));
    controller.AddLostDeviceListener(
        TOnAddNewElement(this, 2,
                         [&](std::int32_t, std::int32_t id, std::int32_t, const std::string&,
                             const std::string&) { note("lost " + std::to_string(id)); }));
    controller.AddNewEventListener(
        TOnDeviceEvent(this, 3,
                       [&](std::int32_t, const std::string& p, TDateTime t, const std::string& d,
                           const TStringBytes& raw) {
                           note("event " + p + " " + std::to_string(static_cast<int>(t)) + " " + d +
                                " " + std::to_string(raw.Size()));
                       }));
    controller.AddRemoveLineListener(
        TOnLineUpdateEvent(this, 4, [&](std::int32_t, std::int32_t id, const std::string&) {
            note("removed " + std::to_string(id));
        }));
    controller.AddFastSearchEventCallback(TOnFastSearchEvent(
        this, 5, [&](std::int32_t, std::int32_t id, std::uint8_t addr, const std::string&) {
            note("search " + std::to_string(id) + " " + std::to_string(addr));
        }));
    controller.AddAdapterErrCallback(
        TOnAdapterErrorEvent(this, 6, [&](std::int32_t a, std::int32_t e, const std::string& text) {
            note("error " + std::to_string(a) + " " + std::to_string(e) + " " + text);
        }));
    TFakeDataSource* source = Add(6);

    source->DoFindNewDevice(12, 33, "1.10", "/6/1/12");
    source->DoLostDevice(12, 33, "1.10", "/6/1/12");
    source->DoNewEvent("/6/1/12", 45000.5, "Пожар", TStringBytes{1, 2, 3});
    source->DoAddLine(1, "/6/1"); // no listener of that kind: nothing
    source->DoRemoveLine(1, "/6/1");
    source->DoFastSearchEvent(1, 17, "/6/1");
    source->DoAdapterError(9, "нет связи");
    EXPECT_EQ(seen, (std::vector<std::string>{"found 012331.10/6/1/12", "lost 12",
                                              "event /6/1/12 45000 Пожар 3", "removed 1",
                                              "search 1 17", "error 6 9 нет связи"}));
}

TEST_F(DeviceController, RemoveTakesAwayExactlyOneEqualRegistration) {
    TWindow a(&journal, "a"), b(&journal, "b");
    const auto aLine = TOnLineUpdateEvent::Bind(&a, &TWindow::OnLineAdded);
    controller.AddAddLineListener(aLine);
    controller.AddAddLineListener(TOnLineUpdateEvent::Bind(&a, &TWindow::OnLineAdded));
    controller.AddAddLineListener(TOnLineUpdateEvent::Bind(&b, &TWindow::OnLineAdded));
    controller.AddAddLineListener(TOnLineUpdateEvent::Bind(&a, &TWindow::OnOtherLineAdded));
    TFakeDataSource* source = Add(0);

    auto fire = [&] {
        journal.clear();
        source->DoAddLine(1, "/0/1");
        return journal;
    };
    EXPECT_EQ(fire(), (std::vector<std::string>{"a line 0 1 /0/1", "a line 0 1 /0/1",
                                                "b line 0 1 /0/1", "a other"}));

    controller.RemoveAddLineListener(aLine);
    EXPECT_EQ(fire(), (std::vector<std::string>{"a line 0 1 /0/1", "b line 0 1 /0/1", "a other"}));

    // Same method of another object, or another method of the same object: different.
    TWindow c(&journal, "c");
    controller.RemoveAddLineListener(TOnLineUpdateEvent::Bind(&c, &TWindow::OnLineAdded));
    controller.RemoveAddLineListener(TOnLineUpdateEvent::Bind(&b, &TWindow::OnOtherLineAdded));
    EXPECT_EQ(fire().size(), 3u);

    // Removing from another kind's list leaves this one alone.
    controller.RemoveRemoveLineListener(TOnLineUpdateEvent::Bind(&b, &TWindow::OnLineAdded));
    EXPECT_EQ(fire().size(), 3u);

    // The form with the method known at compile time is the same registration.
    controller.RemoveAddLineListener(TOnLineUpdateEvent::Bind<&TWindow::OnLineAdded>(&a));
    controller.RemoveAddLineListener(TOnLineUpdateEvent::Bind(&a, &TWindow::OnLineAdded));
    EXPECT_EQ(fire(), (std::vector<std::string>{"b line 0 1 /0/1", "a other"}));
    controller.AddAddLineListener(TOnLineUpdateEvent::Bind<&TWindow::OnOtherLineAdded>(&b));
    EXPECT_EQ(fire(), (std::vector<std::string>{"b line 0 1 /0/1", "a other", "b other"}));
    controller.RemoveAddLineListener(TOnLineUpdateEvent::Bind(&b, &TWindow::OnOtherLineAdded));
    EXPECT_EQ(fire(), (std::vector<std::string>{"b line 0 1 /0/1", "a other"}));
}

TEST_F(DeviceController, TaggedListenersAreIdentifiedByOwnerAndTag) {
    int calls = 0;
    auto count = [&calls](std::int32_t, const std::string&) { ++calls; };
    controller.AddAdapterRemoveCallback(TOnAdapterUpdateEvent(this, 1, count));
    controller.AddAdapterRemoveCallback(TOnAdapterUpdateEvent(this, 2, count));
    // Another owner with the same tag is someone else.
    controller.RemoveAdapterRemoveCallback(TOnAdapterUpdateEvent(&calls, 2, count));
    Add(1);
    controller.deleteAdapter(1);
    EXPECT_EQ(calls, 2);

    // Owner and tag suffice to take a registration away.
    controller.RemoveAdapterRemoveCallback(TOnAdapterUpdateEvent(this, 1, nullptr));
    Add(1);
    controller.deleteAdapter(1);
    EXPECT_EQ(calls, 3);

    // A listener without a function is never registered.
    controller.AddAdapterRemoveCallback(TOnAdapterUpdateEvent(this, 3, nullptr));
    Add(1);
    controller.deleteAdapter(1);
    EXPECT_EQ(calls, 4);
}

TEST_F(DeviceController, DeleteAdapterDisconnectsNotifiesAndReleases) {
    Add(0, "local");
    TFakeDataSource* hub = Add(5, "hub");
    std::string removedPath;
    bool stillRegistered = false;
    controller.AddAdapterRemoveCallback(
        TOnAdapterUpdateEvent(this, 1, [&](std::int32_t id, const std::string& path) {
            journal.push_back("removed " + std::to_string(id) + " " + path);
            stillRegistered = controller.AdapterByID(id) == hub;
        }));
    journal.clear();

    controller.deleteAdapter(9);
    controller.deleteAdapter(-1);
    EXPECT_TRUE(journal.empty());

    controller.deleteAdapter(5);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"disconnect hub", "removed 5 /5", "released hub"}));
    EXPECT_TRUE(stillRegistered) << "listeners hear of it while the data source still exists";
    ASSERT_EQ(controller.AdapterList().size(), 1u);
    EXPECT_EQ(controller.AdapterList()[0]->FID, 0);
    EXPECT_THROW(controller.AdapterByID(5), EItemNotFound);
}

TEST_F(DeviceController, DeletingADataSourceDropsItsElementsFromTheSelection) {
    TFakeDataSource* local = Add(0);
    TFakeDataSource* hub = Add(1);
    ITreeInterface* keep =
        local->AddChild(std::make_unique<TPlainNode>(3))->AddChild(std::make_unique<TPlainNode>(5));
    ITreeInterface* drop =
        hub->AddChild(std::make_unique<TPlainNode>(3))->AddChild(std::make_unique<TPlainNode>(5));
    controller.SelectedList() = {drop, keep};
    controller.deleteAdapter(1);
    EXPECT_EQ(controller.SelectedList(), TDeviceController::TSelectedList{keep});
}

TEST_F(DeviceController, ClearReleasesDataSourcesButKeepsListeners) {
    int removed = 0, lines = 0;
    controller.AddAdapterRemoveCallback(
        TOnAdapterUpdateEvent(this, 1, [&](std::int32_t, const std::string&) { ++removed; }));
    controller.AddAddLineListener(TOnLineUpdateEvent(
        this, 2, [&](std::int32_t, std::int32_t, const std::string&) { ++lines; }));
    TFakeDataSource* local = Add(0, "local");
    Add(3, "hub");
    controller.SelectedList().push_back(local);
    journal.clear();

    controller.clear();
    EXPECT_EQ(journal, (std::vector<std::string>{"disconnect local", "disconnect hub",
                                                 "released local", "released hub"}));
    EXPECT_TRUE(controller.AdapterList().empty());
    EXPECT_TRUE(controller.AdapterMap().empty());
    EXPECT_TRUE(controller.SelectedList().empty());
    EXPECT_EQ(removed, 0) << "clear raises no removal notifications";

    TFakeDataSource* again = Add(0);
    again->DoAddLine(1, "/0/1");
    EXPECT_EQ(lines, 1) << "listeners survive clear";
}

TEST_F(DeviceController, HubExistsComparesDisplayNamesWithoutCase) {
    Add(1, "KT80 [Hub.Example:8080]");
    Add(2, "Хаб Север");
    EXPECT_TRUE(controller.HubExists("kt80 [hub.example:8080]"));
    EXPECT_TRUE(controller.HubExists("ХАБ СЕВЕР"));
    EXPECT_FALSE(controller.HubExists("KT80 [hub.example:8081]"));
    EXPECT_TRUE(controller.HubExists("HUB.example", 8080, "kt80"));
    EXPECT_FALSE(controller.HubExists("hub.example", 80, "KT80"));
    EXPECT_EQ(TDeviceController::HubDisplayName("KT80", "10.1.1.1", 443), "KT80 [10.1.1.1:443]");
}

TEST_F(DeviceController, SendCommandGoesToTheAddressedDataSource) {
    TFakeDataSource* local = Add(0);
    TFakeDataSource* hub = Add(1);
    hub->FNextNumber = 40;
    std::vector<std::string> answers;
    const TOnDeviceAnswer callback(
        this, 1, [&](std::int32_t a, std::int32_t n, const TStringBytes& answer) {
            answers.push_back(std::to_string(a) + ":" + std::to_string(n) + ":" +
                              std::to_string(answer.Size()));
        });

    EXPECT_EQ(controller.SendCommand(1, 77, TStringBytes{0x19, 2, 0}, callback), 40);
    EXPECT_TRUE(local->FCommands.empty());
    ASSERT_EQ(hub->FCommands.size(), 1u);
    EXPECT_EQ(hub->FCommands[0].DeviceID, 77);
    EXPECT_TRUE(hub->FCommands[0].command == TStringBytes({0x19, 2, 0}));
    hub->Answer(0, TStringBytes{0x1A, 2, 0});
    EXPECT_EQ(answers, std::vector<std::string>{"1:40:3"});

    local->FNextNumber = -1;
    EXPECT_EQ(controller.SendCommand(0, 1, TStringBytes{0x53, 0, 0}, callback), -1);
    EXPECT_THROW(controller.SendCommand(2, 1, TStringBytes{0x53, 0, 0}, callback), EItemNotFound);
}

TEST_F(DeviceController, UpdateHookReachesTheUpdateListeners) {
    std::vector<TDeviceElement*> updated;
    controller.AddUpdateListener(
        TOnFullUpdateElement(this, 1, [&](TDeviceElement* e) { updated.push_back(e); }));
    const TOnFullUpdateElement hook = controller.UpdateParamHook();
    auto* fakeElement = reinterpret_cast<TDeviceElement*>(&updated);
    hook(fakeElement);
    hook(nullptr);
    EXPECT_EQ(updated, (std::vector<TDeviceElement*>{fakeElement, nullptr}));
}

} // namespace
