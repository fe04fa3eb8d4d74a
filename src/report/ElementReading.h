#pragma once
// One reading of every element (with its extended rows) of a set of devices, for a report
// made from what a window shows. Done when every element has answered, when the devices
// that did not are lost, or when nothing has answered for the stall limit.

#include "core/CallBackInterfaces.h"

#include <QTimer>
#include <chrono>
#include <cstdint>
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

    explicit TElementReading(TDeviceController& controller,
                             std::chrono::milliseconds stallLimit = std::chrono::seconds(30));
    ~TElementReading();
    TElementReading(const TElementReading&) = delete;
    TElementReading& operator=(const TElementReading&) = delete;

    // Starts the reading of the devices that are not lost; OnFinished may be told at once
    // when nothing could be sent.
    void Start(const std::vector<TDevice*>& devices);
    bool Running() const { return FRunning; }

private:
    void Updated(TDeviceElement* element);
    void Lost(std::int32_t adapterId, std::int32_t id, std::int32_t type,
              const std::string& version, const std::string& path);
    void Step();
    void Finish(bool complete);

    TDeviceController& FController;
    std::chrono::milliseconds FStallLimit;
    QTimer FStall;
    bool FRunning = false;
    std::set<TDeviceElement*> FPending;
};
