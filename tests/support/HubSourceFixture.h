#pragma once
// Tests of the hub data source against velta-sim's hub in this process, over loopback: the
// hub served and added as data source 1, what the controller tells kept in order, a device
// found by its path. The hub's traffic log goes into a program home of the process's own. A
// test's TearDown calls Release().

#include "SimHub.h"
#include "SimHubScenario.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "hub/HubDataSource.h"
#include "support/EnvironmentScope.h"
#include "support/HubEndpoint.h"
#include "support/PumpEvents.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct THubNotice {
    // found, lost, text (a text of the program's own), record (a device's event), line,
    // unline
    std::string Kind;
    std::string Path;
    std::string Text;
};

class THubSourceFixture {
protected:
    static TDeviceController& controller() { return TDeviceController::GetController(); }

    // The listeners removed, the controller cleared, then the hub stopped.
    void Release() {
        controller().RemoveFindDeviceListener(TOnAddNewElement(this, 1, nullptr));
        controller().RemoveLostDeviceListener(TOnAddNewElement(this, 2, nullptr));
        controller().RemoveNewEventListener(TOnDeviceEvent(this, 3, nullptr));
        controller().RemoveAddLineListener(TOnLineUpdateEvent(this, 4, nullptr));
        controller().RemoveRemoveLineListener(TOnLineUpdateEvent(this, 5, nullptr));
        controller().clear();
        sim.reset();
    }

    // Serves the hub and adds its data source (id 1), logged in as admin with `password`;
    // false, with the failure added, when either fails. `onBuilt` runs each time the device
    // list is built into the tree.
    bool AddHub(TSimHub scenario, const std::string& password = "admin",
                std::function<void()> onBuilt = {}) {
        scenario.FLogin = "admin";
        scenario.FPassword = "admin";
        sim = std::make_unique<THubSim>(std::move(scenario), THubSimOptions{});
        std::string error;
        if (!sim->Start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        auto created = std::make_unique<THubDataSource>(1, nullptr);
        hub = created.get();
        hub->SetTCPConnect(LoopbackHubEndpoint(sim->Port(), password));
        // Loopback on a loaded machine: generous.
        hub->SetConnectTimeOut(5000);
        hub->OnHubError = [this](TjqType type, const std::string& text) {
            errors.emplace_back(type, text);
        };
        hub->OnDevicesBuilt = [this, onBuilt = std::move(onBuilt)] {
            ++devicesBuilt;
            if (onBuilt) {
                onBuilt();
            }
        };
        Listen();
        if (!controller().AddAdapter(created)) {
            ADD_FAILURE() << "the hub's data source was not added";
            return false;
        }
        return true;
    }

    // True once the device list has been built into the tree `count` times.
    bool WaitForDevices(int count = 1) {
        return PumpUntil([&] { return devicesBuilt >= count; }, std::chrono::seconds(30));
    }

    // The device node at that path (a device behind a console shares its ids with the
    // console's elements).
    TDevice* Device(const std::string& path) const {
        const ITreeInterface* node = hub;
        std::size_t at = std::string("/1").size();
        while (node != nullptr && at < path.size()) {
            const auto next = path.find('/', at + 1);
            const auto id = std::stoul(path.substr(at + 1, next - at - 1));
            const ITreeInterface* found = nullptr;
            for (const auto& child : node->Childs()) {
                if (child->TreeID() == id && child->level() != TEL_Param) {
                    found = child.get();
                    break;
                }
            }
            node = found;
            at = next == std::string::npos ? path.size() : next;
        }
        return dynamic_cast<TDevice*>(const_cast<ITreeInterface*>(node));
    }

    // The notices of that kind at that path (with that text, unless it is empty).
    std::size_t Count(const std::string& kind, const std::string& path,
                      const std::string& text = "") const {
        return static_cast<std::size_t>(
            std::count_if(notices.begin(), notices.end(), [&](const THubNotice& n) {
                return n.Kind == kind && n.Path == path && (text.empty() || n.Text == text);
            }));
    }

    // The program's folders are resolved once per process: every test of a process shares
    // one program home, which holds the hub's traffic logs (one file per hub port).
    static const std::filesystem::path& ProcessHome() {
        static const TTempFolder home;
        static const TEnvironmentScope scope{"ZONARI_HOME", home.Path().string()};
        return home.Path();
    }
    const std::filesystem::path home = ProcessHome();
    std::unique_ptr<THubSim> sim;
    THubDataSource* hub = nullptr;
    std::vector<THubNotice> notices;
    std::vector<std::pair<TjqType, std::string>> errors;
    int devicesBuilt = 0;

private:
    void Listen() {
        const auto device = [this](const char* kind) {
            return [this, kind](std::int32_t, std::int32_t, std::int32_t, const std::string&,
                                const std::string& path) {
                notices.push_back({kind, path, ""});
            };
        };
        controller().AddFindDeviceListener(TOnAddNewElement(this, 1, device("found")));
        controller().AddLostDeviceListener(TOnAddNewElement(this, 2, device("lost")));
        controller().AddNewEventListener(
            TOnDeviceEvent(this, 3,
                           [this](std::int32_t, const std::string& path, TDateTime,
                                  const std::string& text, const TStringBytes& raw) {
                               notices.push_back({raw.IsEmpty() ? "text" : "record", path, text});
                           }));
        controller().AddAddLineListener(TOnLineUpdateEvent(
            this, 4, [this](std::int32_t, std::int32_t, const std::string& path) {
                notices.push_back({"line", path, ""});
            }));
        controller().AddRemoveLineListener(TOnLineUpdateEvent(
            this, 5, [this](std::int32_t, std::int32_t, const std::string& path) {
                notices.push_back({"unline", path, ""});
            }));
    }
};
