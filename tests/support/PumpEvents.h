#pragma once
// Waiting for what the engine hands to the main thread: the main thread's events run
// (sleeping between them, so the waiting test leaves the cores to the threads it waits
// for) until the condition holds or the time is up.

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
