#pragma once
// What the loop table asks of one element. The window shows device elements through
// TDeviceLoopElement; the table logic sees only this, so it runs without a device model.

#include "common/Colors.h"

#include <cstddef>
#include <string>

class TDeviceElement;

// "[" + path + "] " + device + " · " + element: which loop a row is, told at a glance;
// without a device "[" + path + "] " + element.
std::string LoopTitle(const std::string& path, const std::string& device,
                      const std::string& element);

class ILoopElement {
public:
    virtual ~ILoopElement() = default;

    // The loop row's first column: path, device and element name (LoopTitle).
    virtual std::string Title() const = 0;
    virtual bool IsGoodType() const = 0;
    virtual bool IsUpdate() const = 0;
    virtual std::size_t Count() const = 0;
    virtual bool IsExtendable() const = 0;
    virtual bool extend() const = 0;
    virtual void Setextend(bool value) = 0;
    // Starts a reading; false when none was started.
    virtual bool update(bool full) = 0;
    virtual std::string GetDescription(std::size_t row) const = 0;
    virtual std::string GetValue(std::size_t row) const = 0;
    virtual TColor GetColor(std::size_t row) const = 0;
    // <0, 0 or >0: the elements' own order.
    virtual int compare(const ILoopElement& other) const = 0;
};

// A device element as the loop table sees it.
class TDeviceLoopElement : public ILoopElement {
public:
    explicit TDeviceLoopElement(TDeviceElement& element) : FElement(element) {}

    TDeviceElement& Element() const { return FElement; }

    std::string Title() const override;
    bool IsGoodType() const override;
    bool IsUpdate() const override;
    std::size_t Count() const override;
    bool IsExtendable() const override;
    bool extend() const override;
    void Setextend(bool value) override;
    bool update(bool full) override;
    std::string GetDescription(std::size_t row) const override;
    std::string GetValue(std::size_t row) const override;
    TColor GetColor(std::size_t row) const override;
    int compare(const ILoopElement& other) const override;

private:
    TDeviceElement& FElement;
};
