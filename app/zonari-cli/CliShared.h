#pragma once
// What the runs of zonari-cli share, on a line or on a hub: waiting on the event loop,
// the tree as text or JSON, and the listener that prints devices found and lost and
// events.

#include "common/DateTime.h"
#include "core/CallBackInterfaces.h"
#include "core/DeviceController.h"
#include "core/EventLog.h"

#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class TDevice;
class TIniSettings;

using TJson = nlohmann::ordered_json;

// A command that does its own work with the scanned devices (the report) in place of
// printing the tree: told when the program has started, and given the devices once read;
// Scanned returns the exit code.
struct TCliScanHooks {
    std::function<void(TDeviceController&, TIniSettings*)> Started;
    std::function<int(const std::vector<TDevice*>&)> Scanned;
    // Before the program shuts down: what listens to the controller lets go of it.
    std::function<void()> Closing;
};

// Set by SIGINT / SIGTERM; every wait ends when it is set.
extern std::atomic<bool> CliInterrupted;
// For the signal handler (async-signal-safe): sets CliInterrupted and wakes the run.
void InterruptCli();
// The pipe the signal handler wakes the event loop through; false (told on stderr) when
// it cannot be made.
bool OpenInterruptPipe();
// Runs the event loop until it is told to quit, Ctrl+C, or the limit passes.
void RunLoop(QEventLoop& loop, std::optional<std::chrono::milliseconds> limit);
std::chrono::milliseconds Milliseconds(double seconds);

TJson DeviceJson(const TDevice& device);
// extra adds members of the run's own to each device's JSON object; extraText a line of
// text under the device's own (none when it gives an empty text).
void PrintTree(const std::vector<TDevice*>& devices, bool json,
               const std::function<void(const TDevice&, TJson&)>& extra = {},
               const std::function<std::string(const TDevice&)>& extraText = {});

// What the run hears from the controller.
class TCliListener {
public:
    TCliListener(TDeviceController& controller, bool json) : FController(controller), FJson(json) {
        controller.AddFindDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Found));
        controller.AddLostDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Lost));
        controller.AddNewEventListener(TOnDeviceEvent::Bind(this, &TCliListener::Event));
    }
    void Remove() {
        FController.RemoveFindDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Found));
        FController.RemoveLostDeviceListener(TOnAddNewElement::Bind(this, &TCliListener::Lost));
        FController.RemoveNewEventListener(TOnDeviceEvent::Bind(this, &TCliListener::Event));
    }

    void Found(std::int32_t, std::int32_t id, std::int32_t type, const std::string& version,
               const std::string& path) {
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
    bool FPrintEvents = false;

    // A notice of the run's own (the hub connection): {"kind":kind,"path":path} or text.
    void LinkNotice(const char* kind, const std::string& path, const std::string& text) {
        if (!FPrintEvents) {
            return;
        }
        if (FJson) {
            std::cout << TJson{{"kind", kind}, {"path", path}, {"text", text}}.dump() << std::endl;
        } else {
            std::cout << kind << " " << path << " " << text << std::endl;
        }
    }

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
