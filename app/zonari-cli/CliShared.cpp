/*
 * Holds what the CLI runs share. An interrupt flag and a self-pipe let a signal handler wake a
 * waiting Qt event loop, and RunLoop waits on that pipe together with an optional deadline. The
 * device tree is rendered either as one JSON object or as indented text. OpenInterruptPipe must
 * succeed before RunLoop is relied on, and InterruptCli sets the flag and then writes one byte to
 * the pipe.
 */
#include "CliShared.h"

#include "common/Colors.h"
#include "core/Device.h"
#include "core/DeviceElement.h"

#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

// Once set, the flag is never cleared by the code here, so every later RunLoop returns at once.
std::atomic<bool> CliInterrupted{false};

namespace {

// A pipe the signal handler writes to, so that a waiting event loop wakes on its read end.
int InterruptPipe[2] = {-1, -1};

TJson ColorJson(TColor color) {
    // A colour without a hex form becomes JSON null rather than a string.
    const auto hex = ColorToHex(color);
    return hex ? TJson(*hex) : TJson(nullptr);
}

std::string StaticText(const TDeviceStaticInfo& info) {
    return "monitor " + std::to_string(info.MonitorVersion()) + ", config " +
           std::to_string(info.ConfigVersion()) + ", configMin " +
           std::to_string(info.ConfigMinVersion()) + ", sub " + std::to_string(info.SubVersion());
}

} // namespace

void RunLoop(QEventLoop& loop, std::optional<std::chrono::milliseconds> limit) {
    // When an interrupt has already been raised, the loop is not run at all.
    if (CliInterrupted.load()) {
        return;
    }
    // The notifier and the timer live on this stack frame, so their connections to the loop end
    // when RunLoop returns.
    QSocketNotifier interrupt(InterruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupt, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Without a limit, only the caller's own quit or an interrupt ends the wait.
    if (limit) {
        deadline.start(*limit);
    }
    loop.exec();
}

std::chrono::milliseconds Milliseconds(double seconds) {
    // The value is truncated toward zero: 1.9999 s gives 1999 ms, and 0.0005 s gives 0 ms.
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

void InterruptCli() {
    CliInterrupted = true;
    // Before the pipe exists, only the flag is set. The non-blocking write end means a full pipe
    // makes the write fail instead of blocking inside the signal handler.
    if (InterruptPipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(InterruptPipe[1], &wake, 1);
    }
}

bool OpenInterruptPipe() {
    // The pipe is created at most once, and later calls return true. O_CLOEXEC keeps it out of
    // child processes, and O_NONBLOCK keeps both ends from blocking.
    if (InterruptPipe[0] < 0 && ::pipe2(InterruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "zonari-cli: cannot create a pipe" << std::endl;
        return false;
    }
    return true;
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
    for (TDeviceElement* element : device.Elements()) {
        TJson e = TJson::object();
        e["path"] = element->GetPath();
        e["name"] = element->name();
        e["type"] = element->ElementType();
        TJson rows = TJson::array();
        // Rows at or after the base list's size are marked extended. For example, a base list of 4
        // with Count 6 marks rows 4 and 5.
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

void PrintTree(const std::vector<TDevice*>& devices, bool json,
               const std::function<void(const TDevice&, TJson&)>& extra,
               const std::function<std::string(const TDevice&)>& extraText) {
    if (json) {
        TJson list = TJson::array();
        for (const TDevice* device : devices) {
            TJson d = DeviceJson(*device);
            if (extra) {
                extra(*device, d);
            }
            list.push_back(std::move(d));
        }
        // The whole list goes out as one line, {"devices":[...]}, after each device has received
        // the caller's extra members.
        std::cout << TJson{{"devices", std::move(list)}}.dump() << std::endl;
        return;
    }
    for (const TDevice* device : devices) {
        std::cout << device->GetPath() << " " << device->name() << ", type " << device->DeviceType()
                  << (device->isLost() ? ", lost" : "") << "; " << StaticText(device->StaticInfo())
                  << "\n";
        // For each device, the text form prints the device line, then the optional extra line,
        // then each element with its rows indented; a row shows its colour's hex only when there
        // is one.
        if (const std::string text = extraText ? extraText(*device) : std::string();
            !text.empty()) {
            std::cout << "  " << text << "\n";
        }
        for (TDeviceElement* element : device->Elements()) {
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
