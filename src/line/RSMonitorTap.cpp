// Attaching the line monitor to the session.

#include "line/LineMonitor.h"
#include "line/rssess.h"

void TRSSession::SetMonitor(TLineMonitor* monitor) {
    FMonitor.store(monitor, std::memory_order_release);
    // The tap runs under the send lock: once we hold it, no frame is on its way to the
    // monitor that was attached before.
    std::lock_guard send(FSendLock);
}
