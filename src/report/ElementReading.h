#pragma once
// One reading of every element (with its extended rows) of a set of devices, for a report
// made from what a window shows. Done when every element has answered, when the devices
// that did not are lost, or when nothing has answered for the stall limit. Only a few
// elements are asked at a time, so that a reading that is stopped leaves the line at once
// instead of answering everything already queued.

#include "core/CallBackInterfaces.h"

#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

class TDevice;
class TDeviceController;
class TDeviceElement;

class TElementReading {
public:
    // Told once, when the reading ends by itself; complete is false when it was given up.
    std::function<void(bool complete)> OnFinished;
    // Told at the start and whenever an element is done (answered, lost or not askable): how
    // many of how many.
    std::function<void(std::size_t done, std::size_t total)> OnProgress;

    // `window`: how many elements are asked at a time.
    explicit TElementReading(TDeviceController& controller,
                             std::chrono::milliseconds stallLimit = std::chrono::seconds(30),
                             std::size_t window = 4);
    ~TElementReading();
    TElementReading(const TElementReading&) = delete;
    TElementReading& operator=(const TElementReading&) = delete;

    // Starts the reading of the devices that are not lost; OnFinished may be told at once
    // when nothing could be sent.
    void Start(const std::vector<TDevice*>& devices);
    // Asks no more elements; the answers already on their way are let be. OnFinished is
    // not told.
    void Stop();
    bool Running() const { return FRunning; }
    std::size_t Done() const { return FDone; }
    std::size_t Total() const { return FTotal; }

private:
    void Updated(TDeviceElement* element);
    void Lost(std::int32_t adapterId, std::int32_t id, std::int32_t type,
              const std::string& version, const std::string& path);
    void SendMore();
    void Count(std::size_t elements);
    void Step();
    void Finish(bool complete);

    TDeviceController& FController;
    std::chrono::milliseconds FStallLimit;
    std::size_t FWindow;
    QTimer FStall;
    bool FRunning = false;
    bool FSending = false;
    std::set<TDeviceElement*> FPending;
    std::deque<TDeviceElement*> FWaiting;
    std::size_t FDone = 0;
    std::size_t FTotal = 0;
};
