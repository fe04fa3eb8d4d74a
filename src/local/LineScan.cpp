/*
 * Runs one scan of a line through the phases search, loop types and readings, and reports progress
 * and the end through callbacks. It moves forward on the controller's notifications (a device
 * found, a search step, an element updated), which Listen adds and removes as a group, and on a
 * 100 ms timer whose Check decides when the search has ended, whether another sweep is run, and
 * when a phase has stalled. StartLoopTypes and StartReadings prepare each phase's counts; Finish
 * stops the timer and listeners before it calls OnFinished. FComplete starts true and each phase
 * can only clear it. The line is looked up by id at each use, so a line that has gone away ends
 * the scan at the next check.
 */
#include "local/LineScan.h"

#include "core/BaseLine.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "core/LineQualitySource.h"
#include "core/TreeDevice.h"

#include <algorithm>

namespace {

// How often the scan looks at what has no notification of its own.
constexpr std::chrono::milliseconds CheckInterval{100};
// Addresses a search goes through.
constexpr std::size_t SearchedAddresses = 127;

// Depth-first: each level is sorted by TreeID before recursing. Example: children with TreeIDs 5
// and 2 give 2, the devices behind 2, then 5. The stable sort keeps equal TreeIDs in the order
// they were found.
void CollectDevices(const ITreeInterface& node, std::vector<TDevice*>& out) {
    std::vector<TDevice*> devices;
    for (const auto& child : node.Childs()) {
        if (auto* device = dynamic_cast<TDevice*>(child.get())) {
            devices.push_back(device);
        }
    }
    // The tree keeps the order in which the devices were found: a late answer moves one.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const TDevice* a, const TDevice* b) { return a->TreeID() < b->TreeID(); });
    for (TDevice* device : devices) {
        out.push_back(device);
        CollectDevices(*device, out); // devices behind a console follow it
    }
}

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

} // namespace

// The timer is connected once here and runs only between Start and Stop.
TLineScan::TLineScan(TDeviceController& controller, ITreeDevice& source, std::uint32_t lineID,
                     TScanSettings settings)
    : FController(controller), FSource(source), FLineID(lineID), FSettings(settings) {
    FTimer.setInterval(CheckInterval);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Check(); });
}

TLineScan::~TLineScan() {
    Stop();
}

void TLineScan::Start() {
    // Start resets every counter, so a scan object can be started again after it finished.
    FPhase = EScanPhase::Search;
    FComplete = true;
    FSearched = 0;
    // The sweep already running on the line counts as the first, and its starting counters are
    // taken now for SweepLostAnswers to compare against.
    FSweeps = 1;
    FSweepStart = Quality();
    FPhaseStart = FSweepBegan = FLastStep = FLastFound = TClock::now();
    Listen(true);
    FTimer.start();
}

void TLineScan::Stop() {
    FTimer.stop();
    Listen(false);
}

TBaseLine* TLineScan::Line() const {
    return dynamic_cast<TBaseLine*>(FSource.FindElement(FLineID));
}

std::vector<TDevice*> TLineScan::Devices() const {
    std::vector<TDevice*> devices;
    if (const TBaseLine* line = Line()) {
        CollectDevices(*line, devices);
    }
    return devices;
}

bool TLineScan::IsOnLine(const std::string& path) const {
    const TBaseLine* line = Line();
    if (line == nullptr) {
        return false;
    }
    // The "/" makes only the line itself or its descendants match: with a line at ".../L1", the
    // path ".../L10/x" is rejected.
    const std::string prefix = line->GetPath() + "/";
    return path == line->GetPath() || path.compare(0, prefix.size(), prefix) == 0;
}

std::optional<TLineQualitySnapshot> TLineScan::Quality() const {
    // Only a source that also implements ILineQualitySource has counters; any other source yields
    // nullopt, and then no extra sweep is ever run.
    const auto* quality = dynamic_cast<const ILineQualitySource*>(&FSource);
    return quality != nullptr ? quality->LineQuality(FLineID) : std::nullopt;
}

bool LineLostAnswers(const TLineQualitySnapshot& before, const TLineQualitySnapshot& after) {
    // Address 0 is skipped. Example: an address with Answers 3, Lost 0 and Misses rising from 2 to
    // 3 returns true; with Lost 2 and Found 1 it counts as away, and its misses are ignored.
    for (std::size_t a = 1; a < TLineQualitySnapshot::AddressCount; ++a) {
        const TQualityCounters& was = before.Devices[a];
        const TQualityCounters& now = after.Devices[a];
        // An address that has answered holds a device; silence elsewhere is the rule.
        const bool holdsDevice = now.Answers > 0;
        // Reported lost and not found again: the device is away, not its answers.
        const bool away = now.Lost > 0 && now.Lost >= now.Found;
        // CRC, length and late errors count at any address, whether or not a device answered
        // there.
        if ((holdsDevice && !away && now.Misses > was.Misses) ||
            (!holdsDevice && now.OtherErrors > was.OtherErrors) || now.CrcErrors > was.CrcErrors ||
            now.LengthErrors > was.LengthErrors || now.Late > was.Late) {
            return true;
        }
    }
    return false;
}

bool TLineScan::SweepLostAnswers() const {
    const std::optional<TLineQualitySnapshot> now = Quality();
    if (!FSweepStart || !now) {
        return false; // a line without statistics: nothing tells that answers were lost
    }
    return LineLostAnswers(*FSweepStart, *now);
}

void TLineScan::Listen(bool on) {
    // The guard keeps the listeners from being added twice or removed when they were never added.
    if (on == FListening) {
        return;
    }
    FListening = on;
    // Removal is handed freshly bound delegates of the same object and methods as the ones that
    // were added.
    const auto found = TOnAddNewElement::Bind(this, &TLineScan::Found);
    const auto step = TOnFastSearchEvent::Bind(this, &TLineScan::SearchStep);
    const auto updated = TOnFullUpdateElement::Bind(this, &TLineScan::Updated);
    if (on) {
        FController.AddFindDeviceListener(found);
        FController.AddFastSearchEventCallback(step);
        FController.AddUpdateListener(updated);
    } else {
        FController.RemoveFindDeviceListener(found);
        FController.RemoveFastSearchEventCallback(step);
        FController.RemoveUpdateListener(updated);
    }
}

void TLineScan::Found(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                      const std::string& path) {
    // Only devices found on this line push back the quiet time that ends the search.
    if (IsOnLine(path)) {
        FLastFound = TClock::now();
    }
}

void TLineScan::SearchStep(std::int32_t, std::int32_t, std::uint8_t address,
                           const std::string& path) {
    const TBaseLine* line = Line();
    if (FPhase != EScanPhase::Search || line == nullptr || path != line->GetPath()) {
        return;
    }
    // The search tells the address it is at; its closing notice starts again from the top.
    const std::size_t done = std::min<std::size_t>(address, SearchedAddresses);
    // Progress only ever rises, so the closing notice, which starts again from the top, does not
    // set it back. Example: an address of 200 is capped to 127.
    if (done > FSearched) {
        FSearched = done;
        Report(FSearched, SearchedAddresses);
    }
}

void TLineScan::Updated(TDeviceElement* element) {
    // Elements this scan did not ask for are ignored; removing the last pending one ends the scan
    // with the completeness gathered so far.
    if (FPhase == EScanPhase::Readings && FPending.erase(element) > 0) {
        FLastStep = TClock::now();
        Report(FReadingsTotal - FPending.size(), FReadingsTotal);
        if (FPending.empty()) {
            Finish(FComplete);
        }
    }
}

void TLineScan::Report(std::size_t done, std::size_t total) {
    if (OnProgress) {
        OnProgress(TScanProgress{FPhase, done, total});
    }
}

std::size_t TLineScan::DevicesReadingLoopTypes() const {
    std::size_t reading = 0;
    for (const TDevice* device : Devices()) {
        // A loop without a configured type stays to be read after its round.
        if (!device->isLost() && device->ElementSearchStasus() == dessInSearch) {
            ++reading;
        }
    }
    return reading;
}

void TLineScan::Check() {
    TBaseLine* line = Line();
    if (line == nullptr) {
        // The line left the source: the scan ends incomplete.
        Finish(false);
        return;
    }
    const auto now = TClock::now();
    switch (FPhase) {
    case EScanPhase::Search: {
        // Example: the last device was found at 10 s and the line is back in base search at 11 s;
        // with QuietAfterSearch 2 s, the search ends at the check after 12 s.
        const bool searchEnded = line->getSearchState() == LSS_BASESEARCH &&
                                 now - FLastFound >= FSettings.QuietAfterSearch;
        const bool overTime = now - FPhaseStart >= FSettings.SearchLimit;
        // Another sweep only where it can end within the limit, taking as long as the last
        // one did: a sweep cut short by the limit would leave the scan incomplete.
        const bool roomForSweep = (now - FPhaseStart) + (now - FSweepBegan) < FSettings.SearchLimit;
        // All five conditions are needed; a line without fast search or without statistics never
        // runs another sweep.
        if (searchEnded && roomForSweep && FSweeps < FSettings.SearchSweeps &&
            line->FastSearchSupport() && SweepLostAnswers()) {
            // Every address that kept quiet is probed once more.
            ++FSweeps;
            FSweepStart = Quality();
            FSweepBegan = FLastFound = now;
            line->StartFastSearch();
            break;
        }
        if (searchEnded || overTime) {
            // A search that only ran out of time leaves the scan incomplete.
            FComplete = FComplete && searchEnded;
            FSearchTime = Since(FPhaseStart);
            StartLoopTypes();
        }
        break;
    }
    case EScanPhase::LoopTypes: {
        const std::size_t left = DevicesReadingLoopTypes();
        if (left < FLoopTypesLeft) {
            FLoopTypesLeft = left;
            FLastStep = now;
            Report(FLoopTypeDevices - left, FLoopTypeDevices);
        }
        // The stall clock moves only when a device finishes its loop types, so a phase where
        // nothing advances for StallLimit is given up as incomplete.
        if (left == 0 || now - FLastStep >= FSettings.StallLimit) {
            FComplete = FComplete && left == 0;
            FLoopTypeTime = Since(FPhaseStart);
            StartReadings();
        }
        break;
    }
    case EScanPhase::Readings:
        if (now - FLastStep >= FSettings.StallLimit) {
            Finish(false);
        }
        break;
    case EScanPhase::Done:
        break;
    }
}

void TLineScan::StartLoopTypes() {
    FPhase = EScanPhase::LoopTypes;
    FPhaseStart = FLastStep = TClock::now();
    FLoopTypeDevices = 0;
    for (TDevice* device : Devices()) {
        // Devices that must read their loop types are told to refresh; after that they show as in
        // search, and DevicesReadingLoopTypes counts them down.
        if (!device->isLost() && device->ElementSearchStasus() == dessMustSearch) {
            device->RefreshElements(false);
            ++FLoopTypeDevices;
        }
    }
    FLoopTypesLeft = FLoopTypeDevices;
    Report(0, FLoopTypeDevices);
}

void TLineScan::StartReadings() {
    FPhase = EScanPhase::Readings;
    FPhaseStart = FLastStep = TClock::now();
    FPending.clear();
    for (TDevice* device : Devices()) {
        if (device->isLost()) {
            continue;
        }
        for (TDeviceElement* element : device->Elements()) {
            element->Setextend(true);
            // Listed before the reading goes out, in case its answer is told at once.
            FPending.insert(element);
            // An element whose reading did not go out expects no answer, so it is taken off the
            // pending list again.
            if (!element->update(true)) {
                FPending.erase(element);
            }
        }
    }
    FReadingsTotal = FPending.size();
    Report(0, FReadingsTotal);
    // A line with no elements to read finishes at once, without waiting for the timer.
    if (FPending.empty()) {
        Finish(FComplete);
    }
}

void TLineScan::Finish(bool complete) {
    // Reading time is recorded only when the scan ends during readings; the earlier phases record
    // theirs when they hand over.
    if (FPhase == EScanPhase::Readings) {
        FReadingTime = Since(FPhaseStart);
    }
    FPhase = EScanPhase::Done;
    FPending.clear();
    // Listeners and the timer are stopped before OnFinished, so nothing moves the scan after it
    // has reported its end.
    Stop();
    if (OnFinished) {
        OnFinished(complete);
    }
}
