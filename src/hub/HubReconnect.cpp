/*
 * Hands out reconnection attempts. The schedule yields pauses that double from First up to Last.
 * Failed starts a single-shot timer for the next pause, and its timeout calls the attempt callback
 * while the hub is wanted. Up, Now and SetWanted(false) stop the timer and reset the schedule.
 */
#include "hub/HubReconnect.h"

#include <algorithm>

THubReconnectSchedule::THubReconnectSchedule(std::chrono::milliseconds first,
                                             std::chrono::milliseconds last)
    : FFirst(std::max(first, std::chrono::milliseconds(1))), FLast(std::max(last, FFirst)),
      FNext(FFirst) {}

std::chrono::milliseconds THubReconnectSchedule::Next() {
    const std::chrono::milliseconds pause = FNext;
    // With 1000 and 30000 the pauses run 1000, 2000, 4000, 8000, 16000, 30000, 30000.
    FNext = std::min(FNext * 2, FLast);
    return pause;
}

THubReconnect::THubReconnect(std::function<void()> attempt, QObject* parent)
    : QObject(parent), FAttempt(std::move(attempt)) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (FWanted && FAttempt) {
            FAttempt();
        }
    });
}

void THubReconnect::SetWanted(bool wanted) {
    FWanted = wanted;
    if (!wanted) {
        FTimer.stop();
        FSchedule.Reset();
    }
}

void THubReconnect::Failed() {
    // While the timer runs, a further failure neither restarts it nor advances the schedule.
    if (!FWanted || FTimer.isActive()) {
        return;
    }
    const std::chrono::milliseconds pause = FSchedule.Next();
    if (OnPause) {
        OnPause(pause);
    }
    FTimer.start(pause);
}

void THubReconnect::Up() {
    FTimer.stop();
    FSchedule.Reset();
}

void THubReconnect::Now() {
    FTimer.stop();
    FSchedule.Reset();
    if (FWanted && FAttempt) {
        FAttempt();
    }
}
