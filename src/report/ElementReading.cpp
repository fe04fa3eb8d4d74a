#include "report/ElementReading.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"

#include <algorithm>

TElementReading::TElementReading(TDeviceController& controller,
                                 std::chrono::milliseconds stallLimit, std::size_t window)
    : FController(controller), FStallLimit(stallLimit), FWindow(std::max<std::size_t>(window, 1)) {
    FStall.setSingleShot(true);
    QObject::connect(&FStall, &QTimer::timeout, [this] { Finish(false); });
    controller.AddUpdateListener(TOnFullUpdateElement::Bind(this, &TElementReading::Updated));
    controller.AddLostDeviceListener(TOnAddNewElement::Bind(this, &TElementReading::Lost));
}

TElementReading::~TElementReading() {
    FController.RemoveUpdateListener(TOnFullUpdateElement::Bind(this, &TElementReading::Updated));
    FController.RemoveLostDeviceListener(TOnAddNewElement::Bind(this, &TElementReading::Lost));
}

void TElementReading::Start(const std::vector<TDevice*>& devices) {
    FPending.clear();
    FWaiting.clear();
    FDone = 0;
    for (TDevice* device : devices) {
        if (device == nullptr || device->isLost()) {
            continue;
        }
        for (TDeviceElement* element : device->Elements()) {
            FWaiting.push_back(element);
        }
    }
    FTotal = FWaiting.size();
    FRunning = true;
    Count(0);
    SendMore();
    Step();
}

void TElementReading::Stop() {
    FRunning = false;
    FStall.stop();
    FPending.clear();
    FWaiting.clear();
}

void TElementReading::SendMore() {
    if (FSending) {
        return; // an answer told while an element is being asked: the loop below goes on
    }
    FSending = true;
    while (FRunning && FPending.size() < FWindow && !FWaiting.empty()) {
        TDeviceElement* element = FWaiting.front();
        FWaiting.pop_front();
        element->Setextend(true);
        // Listed before the reading goes out, in case its answer is told at once.
        FPending.insert(element);
        if (!element->update(true) && FPending.erase(element) > 0) {
            Count(1);
        }
    }
    FSending = false;
}

void TElementReading::Count(std::size_t elements) {
    FDone += elements;
    if (OnProgress) {
        OnProgress(FDone, FTotal);
    }
}

void TElementReading::Updated(TDeviceElement* element) {
    if (FRunning && FPending.erase(element) > 0) {
        Count(1);
        SendMore();
        Step();
    }
}

void TElementReading::Lost(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                           const std::string& path) {
    if (!FRunning) {
        return;
    }
    // The lost device's elements will not answer: they are done, unread.
    const std::string prefix = path + "/";
    const auto ofLost = [&prefix](const TDeviceElement* element) {
        return element->GetPath().compare(0, prefix.size(), prefix) == 0;
    };
    std::size_t dropped = std::erase_if(FPending, ofLost);
    dropped += std::erase_if(FWaiting, ofLost);
    if (dropped > 0) {
        Count(dropped);
        SendMore();
        Step();
    }
}

void TElementReading::Step() {
    if (!FRunning || FSending) {
        return;
    }
    if (FPending.empty() && FWaiting.empty()) {
        Finish(true);
    } else {
        FStall.start(FStallLimit);
    }
}

void TElementReading::Finish(bool complete) {
    if (!FRunning) {
        return;
    }
    FRunning = false;
    FStall.stop();
    FPending.clear();
    FWaiting.clear();
    if (OnFinished) {
        OnFinished(complete);
    }
}
