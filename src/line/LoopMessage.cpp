#include "line/LoopMessage.h"

#include <new>

std::int32_t TCallerQueue::Add(TLoopMessage entry, std::int32_t genGuid) {
    std::lock_guard lock(FLock);
    std::int32_t number = genGuid;
    if (number == 0) {
        number = FCounter;
        FCounter = FCounter >= CounterLimit ? 0 : FCounter + 1;
    }
    entry.isRec = true;
    entry.GUID = number;
    entry.mMessage.WParam = number;
    entry.AsAction = aAdded;
    try {
        if (FEntries.size() == FEntries.capacity()) {
            FEntries.reserve(FEntries.size() + GrowBy);
        }
        FEntries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return number;
}

std::vector<TLoopMessage> TCallerQueue::TakeAll() {
    std::lock_guard lock(FLock);
    std::vector<TLoopMessage> taken;
    taken.swap(FEntries);
    return taken;
}

std::size_t TCallerQueue::Count() const {
    std::lock_guard lock(FLock);
    return FEntries.size();
}
