#include "line/LineMonitor.h"

#include "line/CommVeltaAbstract.h"
#include "line/LineExchange.h"

#include <algorithm>

namespace {
std::int64_t Us(auto duration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}
} // namespace

TLineMonitor::TLineMonitor(std::size_t capacity) : FRing(std::max<std::size_t>(capacity, 1)) {
    FMonoBaseUs = MonoNowUs();
    FWallBaseUs = Us(std::chrono::system_clock::now().time_since_epoch());
}

std::int64_t TLineMonitor::MonoNowUs() {
    return Us(std::chrono::steady_clock::now().time_since_epoch());
}

void TLineMonitor::Sent(const LineFrames::TSealedRequest& request, const TPortDC& dc) {
    const std::int64_t now = MonoNowUs();
    FRequestEndUs = now + LineExchange::WireTimeUs(request.Wire.Size(), dc);
    Push(FD_TX, {request.Wire.data(), request.Wire.Size()}, request.Info.Mask, now, -1);
}

void TLineMonitor::Received(std::span<const std::uint8_t> bytes,
                            const LineFrames::TSealedRequest& request) {
    if (bytes.empty()) {
        return;
    }
    const std::int64_t now = MonoNowUs();
    const int mask = AnswerFrameMask(bytes[0], request.Wire[1], request.Info.Mask);
    Push(FD_RX, bytes, mask, now, std::max<std::int64_t>(now - FRequestEndUs, 0));
}

void TLineMonitor::Push(EFrameDir dir, std::span<const std::uint8_t> bytes, int mask,
                        std::int64_t monoUs, std::int64_t latencyUs) {
    bool wasEmpty;
    {
        std::lock_guard lock(FLock);
        if (FCount == FRing.size()) {
            FDropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        wasEmpty = FCount == 0;
        TMonitorFrame& f = FRing[(FHead + FCount) % FRing.size()];
        ++FCount;
        f.MonoUs = monoUs;
        f.WallUs = WallUsOf(monoUs);
        f.Dir = dir;
        f.Mask = mask;
        f.LatencyUs = latencyUs;
        f.Size = static_cast<std::uint16_t>(std::min(bytes.size(), f.Bytes.size()));
        std::copy_n(bytes.begin(), f.Size, f.Bytes.begin());
    }
    if (wasEmpty && OnReady) {
        OnReady();
    }
}

std::size_t TLineMonitor::Take(std::vector<TMonitorFrame>& out) {
    std::lock_guard lock(FLock);
    const std::size_t n = FCount;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(FRing[(FHead + i) % FRing.size()]);
    }
    FHead = (FHead + n) % FRing.size();
    FCount = 0;
    return n;
}
