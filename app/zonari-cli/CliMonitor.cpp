/*
 * Prints the frames a line monitor collects. A QTimer drains the monitor every 50 ms, and each
 * frame is printed as text or a JSON line and optionally written to a pcapng capture. Start opens
 * the capture, attaches FMonitor to the session of the port and starts the timer. Stop must run
 * before the line closes: it detaches, drains once more, closes the capture and reports drops.
 * FShown counts printed frames across drains, and once it equals the limit nothing more is printed
 * or captured.
 */
#include "CliMonitor.h"

#include "line/LineMonitorText.h"
#include "line/MRSS.h"
#include "line/RebuildRss.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

namespace {
constexpr int DrainIntervalMs = 50;

// The comment of a request scrambled with a session key: the key, so that a dissector can
// show the body (and its answer's) in clear as the text output does.
std::string KeyComment(const TMonitorFrame& frame) {
    const int key = RequestSessionKey(frame);
    if (key < 0) {
        return {};
    }
    char text[32];
    std::snprintf(text, sizeof text, "velta session key: 0x%02X", key);
    return text;
}
} // namespace

TCliMonitor::TCliMonitor(bool json, std::string capturePath, std::uint64_t frameLimit)
    : FJson(json), FCapturePath(std::move(capturePath)), FFrameLimit(frameLimit) {
    FTimer.setInterval(DrainIntervalMs);
    // Captures this. The timer is a member of the object, so it stops firing once the object is
    // destroyed.
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Drain(); });
}

TCliMonitor::~TCliMonitor() {
    Stop();
}

bool TCliMonitor::Start(TMRSS& manager, int port, std::string& error) {
    // The capture is opened before the port is added, so a capture path that cannot be written
    // fails without touching the manager. The interface is named after the port, e.g. "COM3".
    if (!FCapturePath.empty() && !FCapture.Open(FCapturePath, TPcapngWriter::LinkTypeUser0,
                                                "zonari-cli", "COM" + std::to_string(port))) {
        error = "cannot write the capture file " + FCapturePath;
        return false;
    }
    manager.AddPort(port);
    TRebuildRss* session = manager.Session(port);
    if (session == nullptr) {
        error = "no session for COM" + std::to_string(port);
        return false;
    }
    // FManager is set only once attached, and Stop uses it as the attached flag.
    session->SetMonitor(&FMonitor);
    FManager = &manager;
    FPort = port;
    FTimer.start();
    return true;
}

void TCliMonitor::Stop() {
    if (FManager == nullptr) {
        return;
    }
    // A line that failed to open took its session with it.
    if (TRebuildRss* session = FManager->Session(FPort)) {
        session->SetMonitor(nullptr);
    }
    // Clearing FManager first makes a second Stop, such as the one from the destructor, return at
    // once. The final Drain after the timer stops prints what was queued before detaching.
    FManager = nullptr;
    FTimer.stop();
    Drain();
    FCapture.Close();
    if (const std::uint64_t dropped = FMonitor.Dropped(); dropped > 0) {
        std::cerr << "zonari-cli: the monitor dropped " << dropped
                  << " frames (the output could not keep up)" << std::endl;
    }
}

void TCliMonitor::Drain() {
    // FTaken is reused across ticks and cleared so that only this Take's frames are walked.
    FTaken.clear();
    FMonitor.Take(FTaken);
    bool shownAny = false;
    for (const TMonitorFrame& frame : FTaken) {
        // Frames beyond the limit are taken and dropped, not kept for later ticks.
        if (LimitReached()) {
            break;
        }
        Print(frame);
        if (FCapture.IsOpen()) {
            FCapture.Write(frame.WallUs, frame.View(), frame.Dir == FD_RX, KeyComment(frame));
        }
        ++FShown;
        shownAny = true;
    }
    // OnLimit fires only from a drain that printed something. Once the limit is reached nothing
    // more is printed, so it fires once.
    if (shownAny) {
        std::cout << std::flush;
        FCapture.Flush();
        if (LimitReached() && OnLimit) {
            OnLimit();
        }
    }
}

void TCliMonitor::Print(const TMonitorFrame& frame) const {
    const TDecodedFrame d = DecodeFrame(frame.View(), frame.Dir, frame.Mask);
    if (!FJson) {
        std::cout << FrameLine(frame, d) << "\n";
        return;
    }
    nlohmann::ordered_json o;
    o["time"] = LocalIsoTime(frame.WallUs);
    o["dir"] = frame.Dir == FD_TX ? "tx" : "rx";
    o["address"] = d.Address;
    // A negative Code means no command was decoded, so it is written as null.
    o["command"] = d.Code >= 0 ? nlohmann::ordered_json(d.Code) : nlohmann::ordered_json();
    o["name"] = std::string(d.Name);
    o["data"] = d.Data;
    o["crc"] = d.CrcOk ? "ok" : "bad";
    o["scrambled"] = d.Scrambled;
    // Latency is given only for received frames.
    if (frame.Dir == FD_RX) {
        o["latency_us"] = frame.LatencyUs;
    }
    std::cout << o.dump() << "\n";
}
