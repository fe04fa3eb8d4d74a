#pragma once
// The line monitor: a tap on a line session that receives every frame the session writes
// and reads. The session's worker hands frames over without waiting: they go into a
// bounded ring of fixed-size slots made when the monitor is made; when the ring is full the
// frame is counted as dropped. The listener takes the frames from its own thread.
//
// A session holds at most one monitor (TRSSession::SetMonitor); with none attached the
// session only loads a null pointer per frame.

#include "line/LineFrames.h"
#include "line/LineMonitorFrame.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

struct TPortDC;

class TLineMonitor {
public:
    explicit TLineMonitor(std::size_t capacity = 4096);
    TLineMonitor(const TLineMonitor&) = delete;
    TLineMonitor& operator=(const TLineMonitor&) = delete;

    // ---- worker side (the session, under its send lock) ----
    // A sealed request is about to be written; dc gives the wire time, from which the
    // answer's latency is counted.
    void Sent(const LineFrames::TSealedRequest& request, const TPortDC& dc);
    // The bytes read for the last request sent (nothing when empty).
    void Received(std::span<const std::uint8_t> bytes, const LineFrames::TSealedRequest& request);

    // ---- listener side (any one thread) ----
    // Appends the frames waiting, oldest first, and empties the ring.
    std::size_t Take(std::vector<TMonitorFrame>& out);
    // Frames lost because the ring was full, since the monitor was made.
    std::uint64_t Dropped() const { return FDropped.load(std::memory_order_relaxed); }
    // Runs on the worker when a frame lands in an empty ring (set before attaching; it
    // must not block: post a wake-up).
    std::function<void()> OnReady;

    // The wall-clock time of a monotonic stamp, from the pair taken when the monitor
    // was made (the wall clock may be set meanwhile; the frames keep their order).
    std::int64_t WallUsOf(std::int64_t monoUs) const {
        return FWallBaseUs + (monoUs - FMonoBaseUs);
    }
    static std::int64_t MonoNowUs();

private:
    void Push(EFrameDir dir, std::span<const std::uint8_t> bytes, int mask, std::int64_t monoUs,
              std::int64_t latencyUs);

    std::int64_t FMonoBaseUs = 0;
    std::int64_t FWallBaseUs = 0;
    // Worker-only: when the last request ends on the wire.
    std::int64_t FRequestEndUs = 0;

    std::mutex FLock;
    std::vector<TMonitorFrame> FRing;
    std::size_t FHead = 0; // oldest
    std::size_t FCount = 0;
    std::atomic<std::uint64_t> FDropped{0};
};

// The session's tap points: nothing but a load of the pointer when no monitor is attached.
inline void TapSent(const std::atomic<TLineMonitor*>& tap,
                    const LineFrames::TSealedRequest& request, const TPortDC& dc) {
    if (TLineMonitor* m = tap.load(std::memory_order_acquire)) {
        m->Sent(request, dc);
    }
}
inline void TapReceived(const std::atomic<TLineMonitor*>& tap, std::span<const std::uint8_t> bytes,
                        const LineFrames::TSealedRequest& request) {
    if (TLineMonitor* m = tap.load(std::memory_order_acquire)) {
        m->Received(bytes, request);
    }
}
