/*
 * Runs the service report in two stages. Start creates a TLostDeviceLog and a TElementReading on
 * the controller and begins reading the devices. The reading's finish calls Write. Write builds
 * the report input: the site from the devices' line names, limits from the settings file, devices
 * lost during the run and line quality. It then builds the report, reads the site's last snapshot
 * before storing the new one, compares the two, and writes PDF or CSV to the chosen path. Every
 * problem is joined into one text for the done callback. The static helpers pick the devices and
 * the site name.
 */
#include "ui/main/ServiceReportRun.h"

#include "core/Device.h"
#include "core/DeviceElement.h"
#include "descriptions/StateParser.h"
#include "report/ElementReading.h"
#include "report/LostDeviceLog.h"
#include "report/ReportBuilder.h"
#include "report/ReportCsv.h"
#include "report/ReportPdf.h"
#include "report/ReportQuality.h"
#include "report/ReportSettings.h"
#include "report/Snapshot.h"
#include "report/SnapshotCompare.h"
#include "report/StateKinds.h"
#include "support/IniSettings.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace {

// A case-insensitive suffix check: "a.PDF" is PDF, while "pdf" (under four characters) goes to
// CSV.
bool EndsWithPdf(const std::string& path) {
    if (path.size() < 4) {
        return false;
    }
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".pdf";
}

// Walks up from the device's parent to the first ancestor at TEL_Line level, or nullptr. The
// device must not be null.
const ITreeInterface* LineOf(const TDevice* device) {
    for (const ITreeInterface* node = device->Parent(); node != nullptr; node = node->Parent()) {
        if (node->level() == TEL_Line) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

// Line names in order of first appearance, repeats dropped, joined by ", ". Devices on lines A, B,
// A give "A, B". Devices without a line add nothing, and none at all gives an empty site.
std::string TServiceReportRun::SiteOf(const std::vector<TDevice*>& devices) {
    std::vector<std::string> lines;
    for (const TDevice* device : devices) {
        if (const ITreeInterface* line = LineOf(device)) {
            const std::string name = line->name();
            if (std::find(lines.begin(), lines.end(), name) == lines.end()) {
                lines.push_back(name);
            }
        }
    }
    std::string site;
    for (const std::string& line : lines) {
        site += (site.empty() ? "" : ", ") + line;
    }
    return site;
}

TServiceReportRun::TServiceReportRun(TDeviceController& controller, TIniSettings& settings,
                                     std::string snapshotsFolder)
    : FController(controller), FSettings(settings),
      FSnapshotsFolder(snapshotsFolder.empty() ? SnapshotsFolder() : std::move(snapshotsFolder)) {}

TServiceReportRun::~TServiceReportRun() = default;

std::vector<TDevice*> TServiceReportRun::DevicesOf(const std::vector<TDeviceElement*>& elements) {
    std::vector<TDevice*> devices;
    for (const TDeviceElement* element : elements) {
        // Null elements and elements whose parent is not a TDevice are skipped. Repeats are found
        // by linear search.
        auto* device = element != nullptr ? dynamic_cast<TDevice*>(element->Parent()) : nullptr;
        if (device != nullptr &&
            std::find(devices.begin(), devices.end(), device) == devices.end()) {
            devices.push_back(device);
        }
    }
    return devices;
}

std::vector<TDevice*>
TServiceReportRun::ReportDevicesOf(const std::vector<TDeviceElement*>& elements) {
    const std::vector<TDevice*> shown = DevicesOf(elements);
    // Lines are told apart by pointer here, so two lines with one name both get walked, while
    // SiteOf merges them by name.
    std::vector<const ITreeInterface*> lines;
    for (const TDevice* device : shown) {
        const ITreeInterface* line = LineOf(device);
        if (line != nullptr && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(line);
        }
    }
    std::vector<TDevice*> devices;
    // Depth-first in child order. A device is taken when shown or in loader mode, and the walk
    // descends into every child, devices included.
    const std::function<void(const ITreeInterface&)> walk = [&](const ITreeInterface& node) {
        for (const auto& child : node.Childs()) {
            if (auto* device = dynamic_cast<TDevice*>(child.get())) {
                if (device->LoaderMode() ||
                    std::find(shown.begin(), shown.end(), device) != shown.end()) {
                    devices.push_back(device);
                }
            }
            walk(*child);
        }
    };
    for (const ITreeInterface* line : lines) {
        walk(*line);
    }
    // A shown device outside any line (none today) is kept all the same.
    for (TDevice* device : shown) {
        if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
            devices.push_back(device);
        }
    }
    return devices;
}

bool TServiceReportRun::Running() const {
    return FReading != nullptr && FReading->Running();
}

void TServiceReportRun::Start(std::vector<TDevice*> devices, std::string path,
                              std::function<void(const std::string& error)> done) {
    // A new Start replaces the earlier run's state. Assigning the new unique_ptrs destroys the
    // previous log and reading.
    FDevices = std::move(devices);
    FPath = std::move(path);
    FDone = std::move(done);
    // The lost-device log exists before the reading begins; its entries become LostDuringRun in
    // Write.
    FLost = std::make_unique<TLostDeviceLog>(FController);
    FReading = std::make_unique<TElementReading>(FController);
    FReading->OnProgress = [this](std::size_t done, std::size_t total) {
        if (OnProgress) {
            OnProgress(done, total);
        }
    };
    // The reading's result flag is not looked at: each finish notice leads to Write.
    FReading->OnFinished = [this](bool) { Write(); };
    FReading->Start(FDevices);
}

void TServiceReportRun::Cancel() {
    if (FReading) {
        FReading->Stop();
    }
    // With FDone cleared, a later Write tells no one.
    FDone = nullptr;
}

void TServiceReportRun::Write() {
    if (OnWriting) {
        OnWriting();
    }
    TReportInput input;
    input.Site = SiteOf(FDevices);
    input.DustinessLimit = ReadDustinessLimit(FSettings.SettingsFilePath());
    input.LostDuringRun = FLost->Entries();
    const std::vector<const TDevice*> listed(FDevices.begin(), FDevices.end());
    input.LineQuality =
        CollectReportQuality(FController, listed, ReadQualityLimits(FSettings.SettingsFilePath()));
    const TStateKinds states(TStateParser::Tables());
    TSiteSnapshot snapshot;
    snapshot.SiteName = input.Site;
    // input is moved into the report builder, so Site was copied into the snapshot first.
    snapshot.Report = BuildServiceReport(listed, std::move(input), states);
    // The site's last visit, before this one is kept beside it.
    const std::string folder = SiteSnapshotFolder(FSnapshotsFolder, snapshot.SiteName);
    std::vector<std::string> problems;
    // The earlier snapshot is read before the new one is written into the same folder, so the run
    // is not compared with itself.
    const std::optional<TSiteSnapshot> earlier = LastSnapshot(folder, problems);
    std::string error;
    // An empty result marks a failed write. Its error joins the problems, and the report is still
    // written.
    if (WriteSnapshot(snapshot, folder, error).empty()) {
        problems.push_back(error);
    }
    std::optional<TSnapshotComparison> changes;
    if (earlier) {
        changes = CompareSnapshots(*earlier, snapshot,
                                   ReadCompareThresholds(FSettings.SettingsFilePath()));
        // A comparison that refused anything is dropped, so the PDF gets a null changes pointer.
        if (!changes->Refused.empty()) {
            changes.reset();
        }
    }
    // error is reused for the report writer's own message.
    error.clear();
    if (EndsWithPdf(FPath)) {
        WriteReportPdf(snapshot.Report, FPath, error, changes ? &*changes : nullptr);
    } else {
        WriteReportCsv(snapshot.Report, FPath, error);
    }
    // The report is there; a snapshot that could not be kept, or an earlier one that could
    // not be read, is told all the same.
    for (const std::string& problem : problems) {
        error += (error.empty() ? "" : "\n") + problem;
    }
    // After Cancel this is null and nothing is told.
    if (FDone) {
        FDone(error);
    }
}
