/*
 * Formats the line-quality counters of the local data source and runs the stats command.
 * RunCliStats waits for the given time, then reads the line's snapshot and walks the line's tree
 * for its devices. Each device is matched to its own counters through LocalDeviceQuality.
 * QualityJson and QualityText format one set of counters, and LineQualityJson adds the line's
 * times and rates. The scan in CliRun reuses QualityJson, QualityText and LocalDeviceQuality for
 * each device's stats.
 */
#include "CliStats.h"

#include "CliShared.h"
#include "core/Device.h"
#include "local/LocalDataSource.h"
#include "local/LocalRSSessionLine.h"

#include <QEventLoop>
#include <cstdio>
#include <iostream>

namespace {

// Microseconds as milliseconds with one decimal.
std::string Ms(double us) {
    char text[32];
    // For example, 1234 µs becomes "1.2".
    std::snprintf(text, sizeof text, "%.1f", us / 1000.0);
    return text;
}

// The devices of the line, in tree order, those under a console included.
void CollectDevices(const ITreeInterface& node, std::vector<const TDevice*>& out) {
    for (const auto& child : node.Childs()) {
        // Only device-level children are listed and descended into, depth first, so a console's
        // devices follow the console. A device-level node that is not a TDevice is not listed, but
        // its children still are.
        if (child->level() == TEL_Device) {
            if (const auto* device = dynamic_cast<const TDevice*>(child.get())) {
                out.push_back(device);
            }
            CollectDevices(*child, out);
        }
    }
}

} // namespace

TJson QualityJson(const TQualityCounters& c) {
    return TJson{{"polls", c.Polls},
                 {"commands", c.Commands},
                 {"answers", c.Answers},
                 {"misses", c.Misses},
                 {"crcErrors", c.CrcErrors},
                 {"lengthErrors", c.LengthErrors},
                 {"otherErrors", c.OtherErrors},
                 {"retries", c.Retries},
                 {"lost", c.Lost},
                 {"found", c.Found},
                 {"latencyUs",
                  {{"count", c.Latency.Count},
                   {"min", c.Latency.MinUs},
                   {"mean", c.Latency.MeanUs()},
                   {"max", c.Latency.MaxUs}}}};
}

TJson LineQualityJson(const TLineQualitySnapshot& line) {
    TJson j = QualityJson(line.Line);
    j["wallSeconds"] = line.WallSeconds;
    j["busySeconds"] = line.BusySeconds;
    j["busyRatio"] = line.BusyRatio();
    j["pollsPerSecond"] = line.PollsPerSecond();
    return j;
}

std::string QualityText(const TQualityCounters& c) {
    std::string text =
        "polls " + std::to_string(c.Polls) + ", commands " + std::to_string(c.Commands) +
        ", answers " + std::to_string(c.Answers) + ", misses " + std::to_string(c.Misses) +
        ", crc " + std::to_string(c.CrcErrors) + ", length " + std::to_string(c.LengthErrors) +
        ", other " + std::to_string(c.OtherErrors) + ", retries " + std::to_string(c.Retries) +
        ", lost " + std::to_string(c.Lost) + ", found " + std::to_string(c.Found);
    // The latency part appears only when at least one sample exists, so the min, mean and max of
    // an empty series are never printed.
    if (c.Latency.Count > 0) {
        text += ", latency min/mean/max " + Ms(static_cast<double>(c.Latency.MinUs)) + "/" +
                Ms(c.Latency.MeanUs()) + "/" + Ms(static_cast<double>(c.Latency.MaxUs)) + " ms";
    }
    return text;
}

std::optional<TQualityCounters> LocalDeviceQuality(const TLocalDataSource& local,
                                                   const TDevice& device) {
    const ITreeInterface* line = device.Parent();
    // No counters are given for a device of another adapter, a device without a parent, or one
    // whose parent is not a line (for example, one under a console).
    if (device.AdapterID() != local.AdapterID() || line == nullptr || line->level() != TEL_Line) {
        return std::nullopt;
    }
    const auto snapshot = local.LineQuality(line->TreeID());
    // The snapshot's device counters are indexed by the device's address, and addresses above 127
    // are turned away before indexing; for example, address 5 reads Devices[5].
    if (!snapshot || device.TreeID() > 127) {
        return std::nullopt;
    }
    return snapshot->Devices[device.TreeID()];
}

int RunCliStats(const TCliOptions& options, double seconds, TLocalDataSource& local) {
    QEventLoop loop;
    // The full time is waited unless an interrupt comes. Even then the statistics are still
    // printed, but the exit code becomes 130.
    RunLoop(loop, Milliseconds(seconds));
    const int exitCode = CliInterrupted.load() ? 130 : 0;
    const auto port = static_cast<std::uint32_t>(options.Port);
    const TLocalRSSessionLine* line = local.LineByPort(port);
    const auto snapshot = local.LineQuality(port);
    // If the line or its snapshot is gone after the wait, the run exits with 1 and prints nothing
    // to stdout.
    if (line == nullptr || !snapshot) {
        std::cerr << "zonari-cli: the line closed before its statistics were read" << std::endl;
        return 1;
    }
    std::vector<const TDevice*> devices;
    CollectDevices(*line, devices);
    if (options.Json) {
        TJson list = TJson::array();
        for (const TDevice* device : devices) {
            TJson d{{"path", device->GetPath()},
                    {"address", device->TreeID()},
                    {"name", device->NameOnly()},
                    {"lost", device->isLost()}};
            const auto q = LocalDeviceQuality(local, *device);
            d["stats"] = q ? QualityJson(*q) : TJson(nullptr);
            list.push_back(std::move(d));
        }
        std::cout << TJson{{"line", "COM" + std::to_string(port)},
                           {"stats", LineQualityJson(*snapshot)},
                           {"devices", std::move(list)}}
                         .dump()
                  << std::endl;
        return exitCode;
    }
    char head[160];
    // The busy ratio is printed as a percentage, so 0.25 shows as "25.0%".
    std::snprintf(head, sizeof head, "COM%u: %.1f s, %.1f polls per second, line busy %.1f%%", port,
                  snapshot->WallSeconds, snapshot->PollsPerSecond(), snapshot->BusyRatio() * 100.0);
    std::cout << head << "\n  " << QualityText(snapshot->Line) << "\n";
    for (const TDevice* device : devices) {
        const auto q = LocalDeviceQuality(local, *device);
        // A device without counters prints "no statistics" in place of its counter line.
        std::cout << device->GetPath() << " " << device->name() << "\n  "
                  << (q ? QualityText(*q) : std::string("no statistics")) << "\n";
    }
    std::cout << std::flush;
    return exitCode;
}
