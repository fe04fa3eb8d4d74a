/*
 * Builds loop row titles and adapts a device element to the loop table's interface; every
 * TDeviceLoopElement call except Title and compare passes straight to the wrapped element.
 */
#include "ui/main/LoopElement.h"

#include "core/Device.h"
#include "core/DeviceElement.h"

std::string LoopTitle(const std::string& path, const std::string& device,
                      const std::string& element) {
    std::string title = "[" + path + "] ";
    if (!device.empty()) {
        // For example path 1.2, device Pump and element Speed give "[1.2] Pump · Speed".
        title += device + " \u00B7 ";
    }
    return title + element;
}

std::string TDeviceLoopElement::Title() const {
    // When the parent is null or not a TDevice, the cast yields null and the title leaves out the
    // device part.
    const auto* device = dynamic_cast<const TDevice*>(FElement.Parent());
    return LoopTitle(FElement.GetPath(), device != nullptr ? device->NameOnly() : std::string(),
                     FElement.name());
}

bool TDeviceLoopElement::IsGoodType() const {
    return FElement.IsGoodType();
}

bool TDeviceLoopElement::IsUpdate() const {
    return FElement.IsUpdate();
}

std::size_t TDeviceLoopElement::Count() const {
    return FElement.Count();
}

bool TDeviceLoopElement::IsExtendable() const {
    return FElement.IsExtendable();
}

bool TDeviceLoopElement::extend() const {
    return FElement.extend();
}

void TDeviceLoopElement::Setextend(bool value) {
    FElement.Setextend(value);
}

bool TDeviceLoopElement::update(bool full) {
    return FElement.update(full);
}

std::string TDeviceLoopElement::GetDescription(std::size_t row) const {
    return FElement.GetDescription(row);
}

std::string TDeviceLoopElement::GetValue(std::size_t row) const {
    return FElement.GetValue(row);
}

TColor TDeviceLoopElement::GetColor(std::size_t row) const {
    return FElement.GetColor(row);
}

int TDeviceLoopElement::compare(const ILoopElement& other) const {
    const auto* device = dynamic_cast<const TDeviceLoopElement*>(&other);
    // Against an element that is not a device element the result is 0, so a stable sort keeps
    // their current order.
    return device == nullptr ? 0 : FElement.compare(device->FElement);
}
