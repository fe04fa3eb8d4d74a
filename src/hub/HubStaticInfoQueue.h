#pragma once
// The new devices of a hub whose versions (static info) are still to be asked. A hub that
// brings thousands of devices at once would get three commands for each in one go, and the
// tree would wait for all of them to be written: instead at most Limit raw commands of the
// data source are under way, and the next devices are asked as answers come.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

class THubStaticInfoQueue {
public:
    static constexpr std::size_t Limit = 256;

    void Add(std::uint32_t hubDeviceId) { FWaiting.push_back(hubDeviceId); }
    // Asks the waiting devices in order while fewer than Limit commands are under way:
    // `underWay` counts them, `ask` asks one device. Not re-entered from `ask`.
    void Drain(const std::function<std::size_t()>& underWay,
               const std::function<void(std::uint32_t hubDeviceId)>& ask);
    void Clear() { FWaiting.clear(); }
    std::size_t Waiting() const { return FWaiting.size(); }

private:
    std::deque<std::uint32_t> FWaiting;
    bool FDraining = false;
};
