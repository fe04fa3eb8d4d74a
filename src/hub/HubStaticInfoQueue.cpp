/*
 * Asks queued device ids in arrival order until underWay reports Limit or more commands. The
 * FDraining flag makes a nested Drain from inside ask return at once.
 */
#include "hub/HubStaticInfoQueue.h"

void THubStaticInfoQueue::Drain(const std::function<std::size_t()>& underWay,
                                const std::function<void(std::uint32_t hubDeviceId)>& ask) {
    if (FDraining) {
        return;
    }
    FDraining = true;
    while (!FWaiting.empty() && underWay() < Limit) {
        const std::uint32_t id = FWaiting.front();
        FWaiting.pop_front();
        ask(id);
    }
    FDraining = false;
}
