#include "hub/HubLine.h"

#include "common/AssertionFailure.h"
#include "core/Device.h"

THubLine::THubLine(std::uint32_t ID, ITreeInterface* parent, std::string name)
    : TBaseLine(ID, parent), FHubLineID(static_cast<std::int32_t>(ID)), Fname(std::move(name)) {}

TDevice* THubLine::addDevice(std::unique_ptr<TDevice> device) {
    return static_cast<TDevice*>(AddChild(std::move(device)));
}

TDevice* THubLine::addDeviceToPKU(std::uint32_t pkuID, std::unique_ptr<TDevice> device) {
    // A line holds devices only, so the first child with the id is the device.
    auto* master = dynamic_cast<TDevice*>(FindElement(pkuID));
    ZAssert(master != nullptr, "HubDataSource", 593);
    TDevice* added = device.get();
    return master->AddChildDevice(device) ? added : nullptr;
}

TLineInfo THubLine::GetLineInfo() const {
    // Whatever the hub says about the line: the program talks to it as a plain line.
    TLineInfo info;
    info.LineID = static_cast<std::uint32_t>(FHubLineID);
    info.lineType = LT_RS;
    info.protocol = PT_Velta;
    info.portBaudRate = 9600;
    info.allowReadEvent = false;
    info.LineName = Fname;
    return info;
}
