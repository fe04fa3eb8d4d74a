#include "report/ElementReading.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"

TElementReading::TElementReading(TDeviceController& controller,
                                 std::chrono::milliseconds stallLimit)
    : FController(controller), FStallLimit(stallLimit) {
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
    FRunning = true;
    for (TDevice* device : devices) {
        if (device == nullptr || device->isLost()) {
            continue;
        }
        for (TDeviceElement* element : device->Elements()) {
            element->Setextend(true);
            // Listed before the reading goes out, in case its answer is told at once.
            FPending.insert(element);
            if (!element->update(true)) {
                FPending.erase(element);
            }
        }
    }
    Step();
}

void TElementReading::Updated(TDeviceElement* element) {
    if (FRunning && FPending.erase(element) > 0) {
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
    bool dropped = false;
    for (auto it = FPending.begin(); it != FPending.end();) {
        const std::string elementPath = (*it)->GetPath();
        if (elementPath.compare(0, prefix.size(), prefix) == 0) {
            it = FPending.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped) {
        Step();
    }
}

void TElementReading::Step() {
    if (FPending.empty()) {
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
    if (OnFinished) {
        OnFinished(complete);
    }
}
