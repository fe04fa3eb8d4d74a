#pragma once
// One scan of a line, as zonari-cli runs it and the windows will: the search to its end,
// the types of the loops that are read from their device, then one reading of every
// element. Progress and the end are told through callbacks on the main thread. The scan
// moves on from the controller's notifications; one timer of its own covers what has
// no notification: the quiet time after a search (a console reports its devices after
// it) and giving up on a line that stopped making progress.
//
// A search sweep probes each free address once. A sweep during which the line lost
// answers (a device known to answer went unanswered, an answer was heard where none was
// expected, or arrived spoiled) proves nothing about the addresses that kept quiet: a
// slow device's answer may have come too late for its probe. Such a sweep is run again,
// so that a scan that ends has given every address its chance. A device reported lost and
// not found again is away: its silence tells nothing about the line, and calls for no
// other sweep.

#include "core/CallBackInterfaces.h"
#include "line/LineQuality.h"

#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class ITreeDevice;
class TBaseLine;
class TDevice;
class TDeviceController;
class TDeviceElement;

enum class EScanPhase { Search, LoopTypes, Readings, Done };

struct TScanProgress {
    EScanPhase Phase = EScanPhase::Search;
    std::size_t Done = 0;  // addresses searched, devices with their loop types, elements read
    std::size_t Total = 0; // 127 addresses, devices whose loop types are read, elements
};

struct TScanSettings {
    // The search is left for the next phase after this long, ended or not.
    std::chrono::milliseconds SearchLimit{60000};
    // After the search: how long no device may be found before the loops are read.
    std::chrono::milliseconds QuietAfterSearch{2000};
    // A phase without a single step done for this long is given up.
    std::chrono::milliseconds StallLimit{30000};
    // Sweeps in all while each ends with answers lost on the line (within SearchLimit).
    int SearchSweeps = 3;
};

// True when the line lost answers between the two snapshots of its counters: a device
// that answers (and is not away) went unanswered, an answer was heard where none was
// expected, or one arrived spoiled or late.
bool LineLostAnswers(const TLineQualitySnapshot& before, const TLineQualitySnapshot& after);

class TLineScan {
public:
    // Told each step of every phase.
    std::function<void(const TScanProgress&)> OnProgress;
    // Told once when the scan ends by itself: complete is false when a phase was given up
    // or the line went away.
    std::function<void(bool complete)> OnFinished;

    TLineScan(TDeviceController& controller, ITreeDevice& source, std::uint32_t lineID,
              TScanSettings settings = {});
    ~TLineScan();
    TLineScan(const TLineScan&) = delete;
    TLineScan& operator=(const TLineScan&) = delete;

    void Start();
    // Ends the scan without OnFinished (the caller stops it).
    void Stop();

    EScanPhase Phase() const { return FPhase; }
    // The search sweeps run so far.
    int Sweeps() const { return FSweeps; }
    // The devices of the line in address order, whatever order they answered in; devices
    // behind a console after it, in the order of their hook addresses.
    std::vector<TDevice*> Devices() const;
    // How long each phase took, for the phases that ended.
    std::chrono::milliseconds SearchTime() const { return FSearchTime; }
    std::chrono::milliseconds LoopTypeTime() const { return FLoopTypeTime; }
    std::chrono::milliseconds ReadingTime() const { return FReadingTime; }

private:
    using TClock = std::chrono::steady_clock;

    TBaseLine* Line() const;
    void Check();
    void StartLoopTypes();
    void StartReadings();
    void Finish(bool complete);
    void Report(std::size_t done, std::size_t total);
    std::size_t DevicesReadingLoopTypes() const;
    bool IsOnLine(const std::string& path) const;
    std::optional<TLineQualitySnapshot> Quality() const;
    // True when the line lost answers since the sweep began: it is to be run again.
    bool SweepLostAnswers() const;

    void Found(std::int32_t adapterId, std::int32_t id, std::int32_t type,
               const std::string& version, const std::string& path);
    void SearchStep(std::int32_t adapterId, std::int32_t id, std::uint8_t address,
                    const std::string& path);
    void Updated(TDeviceElement* element);
    void Listen(bool on);

    TDeviceController& FController;
    ITreeDevice& FSource;
    std::uint32_t FLineID;
    TScanSettings FSettings;
    QTimer FTimer;
    bool FListening = false;
    bool FComplete = true;

    EScanPhase FPhase = EScanPhase::Search;
    TClock::time_point FPhaseStart;
    TClock::time_point FLastStep;
    TClock::time_point FLastFound;
    std::size_t FSearched = 0;
    int FSweeps = 0;
    std::optional<TLineQualitySnapshot> FSweepStart; // the line's counters as a sweep began
    TClock::time_point FSweepBegan;
    std::size_t FLoopTypeDevices = 0;
    std::size_t FLoopTypesLeft = 0;
    std::set<TDeviceElement*> FPending; // compared, never dereferenced
    std::size_t FReadingsTotal = 0;
    std::chrono::milliseconds FSearchTime{0};
    std::chrono::milliseconds FLoopTypeTime{0};
    std::chrono::milliseconds FReadingTime{0};
};
