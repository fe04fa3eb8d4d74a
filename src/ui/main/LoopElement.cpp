#include "ui/main/LoopElement.h"

#include "core/DeviceElement.h"

std::string TDeviceLoopElement::Title() const {
    return "[" + FElement.GetPath() + "] " + FElement.name();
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
    return device == nullptr ? 0 : FElement.compare(device->FElement);
}
