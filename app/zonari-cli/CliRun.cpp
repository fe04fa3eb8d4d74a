#include "CliRun.h"

#include "common/Colors.h"
#include "common/DateTime.h"
#include "common/Registry.h"
#include "core/AppLifetime.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "core/EventLog.h"
#include "line/ComPortProperty.h"
#include "line/MRSS.h"
#include "local/LocalDataSource.h"
#include "local/LocalRSSessionLine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

std::atomic<bool> CliInterrupted{false};

namespace {

using TJson = nlohmann::ordered_json;
using TClock = std::chrono::steady_clock;

// How long the scan waits for the next loop type or reading before it gives up on the rest.
constexpr std::chrono::seconds StallLimit{30};

// Runs the event loop until the condition holds (true), the deadline passes or Ctrl+C.
bool WaitFor(const std::function<bool()>& condition, TClock::time_point deadline) {
    while (!condition()) {
        if (CliInterrupted.load() || TClock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the event loop until nothing is left, Ctrl+C, or `stall` passes without a single
// item done: a long line takes as long as it needs, a dead one does not hold the run.
bool WaitWhileProgressing(const std::function<std::size_t()>& left, std::chrono::seconds stall) {
    std::size_t last = left();
    auto deadline = TClock::now() + stall;
    while (last > 0) {
        if (CliInterrupted.load() || TClock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::size_t now = left();
        if (now < last) {
            deadline = TClock::now() + stall;
        }
        last = now;
    }
    return true;
}

TClock::time_point After(double seconds) {
    return TClock::now() + std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

// The port's registry values for this run, put back as they were at the end.
class TPortSetup {
public:
    TPortSetup(const TCliOptions& options) : FKey(PortRegistryKey(options.Port)) {
        TRegistryStore& reg = TRegistryStore::Default();
        Remember(FKey, "DEVICE");
        Remember(FKey, "WORKTYPE");
        Remember(FKey + "\\ETHERNETIP", "IPETHERNET1");
        if (!options.UdpHost.empty()) {
            reg.WriteString(FKey, "WORKTYPE", "ObmenEthernet");
            reg.WriteString(FKey + "\\ETHERNETIP", "IPETHERNET1",
                            options.UdpHost + ":" + std::to_string(options.UdpPort));
        } else {
            reg.WriteString(FKey, "WORKTYPE", "ObmenComPort");
            reg.WriteString(FKey, "DEVICE", options.SerialPath);
        }
    }
    ~TPortSetup() {
        TRegistryStore& reg = TRegistryStore::Default();
        for (const auto& [key, name, old] : FOld) {
            if (old) {
                reg.WriteString(key, name, *old);
            } else {
                reg.DeleteValue(key, name);
            }
        }
    }

private:
    void Remember(const std::string& key, const std::string& name) {
        FOld.emplace_back(key, name, TRegistryStore::Default().ReadString(key, name));
    }
    std::string FKey;
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> FOld;
};

TJson ColorJson(TColor color) {
    const auto hex = ColorToHex(color);
    return hex ? TJson(*hex) : TJson(nullptr);
}

void CollectDevices(const ITreeInterface& node, std::vector<TDevice*>& out) {
    for (const auto& child : node.Childs()) {
        if (auto* device = dynamic_cast<TDevice*>(child.get())) {
            out.push_back(device);
            CollectDevices(*device, out); // devices behind a console follow it
        }
    }
}

std::vector<TDeviceElement*> ElementsOf(const TDevice& device) {
    std::vector<TDeviceElement*> elements;
    for (const auto& child : device.Childs()) {
        if (auto* element = dynamic_cast<TDeviceElement*>(child.get())) {
            elements.push_back(element);
        }
    }
    return elements;
}

TJson DeviceJson(const TDevice& device) {
    const TDeviceStaticInfo& info = device.StaticInfo();
    TJson d = TJson::object();
    d["path"] = device.GetPath();
    d["address"] = device.TreeID();
    d["type"] = device.DeviceType();
    d["version"] = device.DeviceVersion();
    d["name"] = device.NameOnly();
    d["loader"] = device.LoaderMode();
    d["lost"] = device.isLost();
    d["static"] = TJson{{"monitor", info.MonitorVersion()},
                        {"config", info.ConfigVersion()},
                        {"configMin", info.ConfigMinVersion()},
                        {"sub", info.SubVersion()}};
    TJson elements = TJson::array();
    for (TDeviceElement* element : ElementsOf(device)) {
        TJson e = TJson::object();
        e["path"] = element->GetPath();
        e["name"] = element->name();
        e["type"] = element->ElementType();
        TJson rows = TJson::array();
        const std::size_t base = element->BaseParamList().size();
        for (std::size_t i = 0; i < element->Count(); ++i) {
            rows.push_back(TJson{{"name", element->GetDescription(i)},
                                 {"value", element->GetValue(i)},
                                 {"color", ColorJson(element->GetColor(i))},
                                 {"extended", i >= base}});
        }
        e["rows"] = std::move(rows);
        elements.push_back(std::move(e));
    }
    d["elements"] = std::move(elements);
    return d;
}

std::string StaticText(const TDeviceStaticInfo& info) {
    return "monitor " + std::to_string(info.MonitorVersion()) + ", config " +
           std::to_string(info.ConfigVersion()) + ", configMin " +
           std::to_string(info.ConfigMinVersion()) + ", sub " + std::to_string(info.SubVersion());
}

void PrintTree(const std::vector<TDevice*>& devices, bool json) {
    if (json) {
        TJson list = TJson::array();
        for (const TDevice* device : devices) {
            list.push_back(DeviceJson(*device));
        }
        std::cout << TJson{{"devices", std::move(list)}}.dump() << std::endl;
        return;
    }
    for (const TDevice* device : devices) {
        std::cout << device->GetPath() << " " << device->name() << ", type " << device->DeviceType()
                  << (device->isLost() ? ", lost" : "") << "; " << StaticText(device->StaticInfo())
                  << "\n";
        for (TDeviceElement* element : ElementsOf(*device)) {
            std::cout << "  " << element->GetPath() << " " << element->name() << " (type "
                      << element->ElementType() << ")\n";
            for (std::size_t i = 0; i < element->Count(); ++i) {
                const auto hex = ColorToHex(element->GetColor(i));
                std::cout << "    " << element->GetDescription(i) << ": " << element->GetValue(i)
                          << (hex ? " " + *hex : std::string()) << "\n";
            }
        }
    }
    std::cout << std::flush;
}

// What the run hears from the controller.
class TCliListener {
public:
    TCliListener(TDeviceController& controller, bool json) : FController(controller), FJson(json) {
        controller.AddFindDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Found));
        controller.AddLostDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Lost));
        controller.AddNewEventListener(TOnDeviceEvent::Bind(this, &TCliListener::Event));
        controller.AddUpdateListener(TOnFullUpdateElement::Bind(this, &TCliListener::Updated));
    }
    void Remove() {
        FController.RemoveFindDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Found));
        FController.RemoveLostDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Lost));
        FController.RemoveNewEventListener(TOnDeviceEvent::Bind(this, &TCliListener::Event));
        FController.RemoveUpdateListener(TOnFullUpdateElement::Bind(this, &TCliListener::Updated));
    }

    void Found(std::int32_t, std::int32_t id, std::int32_t type, const std::string& version,
               const std::string& path) {
        FLastFound = TClock::now();
        Notice("found", id, type, version, path);
    }
    void Lost(std::int32_t, std::int32_t id, std::int32_t type, const std::string& version,
              const std::string& path) {
        Notice("lost", id, type, version, path);
    }
    void Event(std::int32_t, const std::string& path, TDateTime datetime,
               const std::string& description, const TStringBytes& raw) {
        // The daily log gets every event, whether or not it is printed.
        WriteEventLog(path, datetime, description, raw);
        if (!FPrintEvents) {
            return;
        }
        if (FJson) {
            TJson bytes = TJson::array();
            for (std::size_t i = 1; i <= raw.Size(); ++i) {
                bytes.push_back(raw[i]);
            }
            std::cout << TJson{{"kind", "event"},
                               {"path", path},
                               {"time", FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz", datetime)},
                               {"text", description},
                               {"raw", std::move(bytes)}}
                             .dump()
                      << std::endl;
        } else {
            std::cout << EventLine(path, datetime, description) << " " << EventRawText(raw)
                      << std::endl;
        }
    }
    void Updated(TDeviceElement* element) { FPending.erase(element); }

    bool FPrintEvents = false;
    std::set<TDeviceElement*> FPending;
    TClock::time_point FLastFound = TClock::now();

private:
    void Notice(const char* kind, std::int32_t id, std::int32_t type, const std::string& version,
                const std::string& path) {
        if (!FPrintEvents) {
            return;
        }
        if (FJson) {
            std::cout << TJson{{"kind", kind},
                               {"path", path},
                               {"address", id},
                               {"type", type},
                               {"version", version}}
                             .dump()
                      << std::endl;
        } else {
            std::cout << kind << " " << path << " type " << type << " version " << version
                      << std::endl;
        }
    }

    TDeviceController& FController;
    bool FJson;
};

std::size_t DevicesSearchingLoopTypes(const std::vector<TDevice*>& devices) {
    std::size_t searching = 0;
    for (const TDevice* device : devices) {
        // A loop without a configured type stays to be searched after its round.
        if (!device->isLost() && device->ElementSearchStasus() == dessInSearch) {
            ++searching;
        }
    }
    return searching;
}

std::vector<TDevice*> DevicesOf(const TLocalDataSource& source) {
    std::vector<TDevice*> devices;
    for (const auto& line : source.Childs()) {
        CollectDevices(*line, devices);
    }
    return devices;
}

} // namespace

int RunCliOnLine(const TCliOptions& options, bool scan, bool events, double eventSeconds) {
    CreateLanguageModule();
    TMRSS manager;
    TAppEnvironment env = ProgramEnvironment();
    env.UseLastLines = false;
    env.MakeLocalDataSource = [&manager](std::uint32_t id) {
        return std::unique_ptr<ITreeDevice>(
            std::make_unique<TLocalDataSource>(id, nullptr, manager));
    };
    env.ShowMessage = [](EStartMessageKind, const std::string& text) {
        std::cerr << "zonari-cli: " << text << std::endl;
    };
    TAppLifetime life(env);
    if (!life.Start()) {
        life.Close();
        return 1;
    }
    TDeviceController& controller = *env.Controller;
    auto* local = dynamic_cast<TLocalDataSource*>(life.LocalDataSource());
    TCliListener listener(controller, options.Json);
    int exitCode = 0;
    {
        TPortSetup portSetup(options);
        const std::string where = options.UdpHost.empty()
                                      ? options.SerialPath
                                      : options.UdpHost + ":" + std::to_string(options.UdpPort);
        if (local == nullptr || !local->AddComLine(static_cast<std::uint32_t>(options.Port),
                                                   options.Protocol, options.Baud, events)) {
            std::cerr << "zonari-cli: cannot open COM" << options.Port << " (" << where << ")"
                      << std::endl;
            exitCode = 1;
        } else {
            TLocalRSSessionLine* line = local->LineByPort(static_cast<std::uint32_t>(options.Port));
            if (scan) {
                const auto searchEnd = After(options.Seconds.value_or(60));
                const auto t0 = TClock::now();
                WaitFor([&] { return line->getSearchState() == LSS_BASESEARCH; }, searchEnd);
                // Consoles report themselves and their devices after the search: wait
                // until two seconds pass without news.
                WaitFor(
                    [&] { return TClock::now() - listener.FLastFound > std::chrono::seconds(2); },
                    searchEnd);
                const auto t1 = TClock::now();
                // Loop types first, then one full reading of every element.
                for (TDevice* device : DevicesOf(*local)) {
                    if (!device->isLost() && device->ElementSearchStasus() == dessMustSearch) {
                        device->RefreshElements(false);
                    }
                }
                WaitWhileProgressing([&] { return DevicesSearchingLoopTypes(DevicesOf(*local)); },
                                     StallLimit);
                const auto t2 = TClock::now();
                for (TDevice* device : DevicesOf(*local)) {
                    if (device->isLost()) {
                        continue;
                    }
                    for (TDeviceElement* element : ElementsOf(*device)) {
                        element->Setextend(true);
                        if (element->update(true)) {
                            listener.FPending.insert(element);
                        }
                    }
                }
                WaitWhileProgressing([&] { return listener.FPending.size(); }, StallLimit);
                const auto t3 = TClock::now();
                listener.FPending.clear();
                if (CliInterrupted.load()) {
                    exitCode = 130;
                }
                PrintTree(DevicesOf(*local), options.Json);
                if (std::getenv("ZONARI_CLI_TIMING") != nullptr) {
                    auto ms = [](auto a, auto b) {
                        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
                    };
                    std::cerr << "timing: search " << ms(t0, t1) << " ms, loop types " << ms(t1, t2)
                              << " ms, readings " << ms(t2, t3) << " ms" << std::endl;
                }
            }
            if (events && !CliInterrupted.load()) {
                listener.FPrintEvents = true;
                const auto end = eventSeconds > 0 ? After(eventSeconds) : TClock::time_point::max();
                WaitFor([] { return false; }, end);
            }
        }
        listener.Remove();
        life.Close();
    }
    life.Destroy();
    return exitCode;
}
