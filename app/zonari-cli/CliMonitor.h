#pragma once
// The frames of `zonari-cli monitor`: a line monitor attached to the session of the run's
// port, drained on the main thread every few milliseconds, printed as text or JSON lines
// and written to the capture file, each request scrambled with a session key carrying that
// key in its packet comment.

#include "common/PcapngWriter.h"
#include "line/LineMonitor.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMRSS;

class TCliMonitor {
public:
    // With frameLimit > 0, the monitor prints and captures that many frames only and then
    // calls OnLimit.
    TCliMonitor(bool json, std::string capturePath, std::uint64_t frameLimit = 0);
    ~TCliMonitor();
    TCliMonitor(const TCliMonitor&) = delete;
    TCliMonitor& operator=(const TCliMonitor&) = delete;

    // Opens the capture file and attaches to the session of the port, which it creates
    // when missing, before the line starts. False with the reason in `error`.
    bool Start(TMRSS& manager, int port, std::string& error);
    // Detaches (call it before the line closes), prints what is left, closes the capture,
    // tells of dropped frames.
    void Stop();

    std::function<void()> OnLimit;
    bool LimitReached() const { return FFrameLimit > 0 && FShown == FFrameLimit; }

private:
    void Drain();
    void Print(const TMonitorFrame& frame) const;

    bool FJson;
    std::string FCapturePath;
    std::uint64_t FFrameLimit;
    std::uint64_t FShown = 0;
    TLineMonitor FMonitor;
    TPcapngWriter FCapture;
    TMRSS* FManager = nullptr; // attached to its session of FPort while set
    int FPort = 0;
    QTimer FTimer;
    std::vector<TMonitorFrame> FTaken;
};
