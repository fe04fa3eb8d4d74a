#include "local/LocalDataSource.h"

#include "common/AssertionFailure.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "descriptions/ElementBuilder.h"
#include "descriptions/StateParser.h"
#include "line/ConsoleTable.h"
#include "line/MRSS.h"
#include "local/LocalLineJson.h"
#include "local/LocalRSSessionLine.h"
#include "support/LangDataModule.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The device hooked to a control panel under that number, or nullptr. Hooked devices take
// the same tree ids as the panel's own elements, which come first: the first child with
// the id is often an element.
TDevice* HookedDevice(const ITreeInterface& panel, std::uint32_t number) {
    for (const auto& child : panel.Childs()) {
        if (child->TreeID() == number && child->level() == TEL_Device) {
            if (auto* device = dynamic_cast<TDevice*>(child.get())) {
                return device;
            }
        }
    }
    return nullptr;
}

} // namespace

TLocalDataSource::TLocalDataSource(std::uint32_t ID, ITreeInterface* parent, TMRSS& manager)
    : ITreeDevice(ID, parent), FManager(manager),
      FLineSettings(RegistryLineSettings(TRegistryStore::Default())) {
    FAdapterID = static_cast<std::int32_t>(ID);
    FDevices.reserve(1024);
    FCallbacks.reserve(1024);
}

TLocalDataSource::~TLocalDataSource() {
    // The manager must not call into a data source that is gone.
    Disconnect();
    clear();
}

std::string TLocalDataSource::name() const {
    return TLangDataModule::GetInstance().GetTextOrDefault("local_computer");
}

bool TLocalDataSource::IsSupportedProtocol(ELineType, EProtocolType protocol) {
    return protocol == PT_Velta || protocol == PT_VeltaPro;
}

bool TLocalDataSource::IsSupportNoReadEvent(ELineType, EProtocolType protocol) {
    return protocol == PT_Velta || protocol == PT_VeltaPro;
}

bool TLocalDataSource::IsSupportedBaudrateSetup(ELineType lineType, EProtocolType protocol) {
    return lineType == LT_RS && protocol == PT_VeltaPro;
}

bool TLocalDataSource::FillBaudrateList(std::vector<std::string>& list) {
    list = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    return true;
}

bool TLocalDataSource::IntValueIsValid(std::int32_t value, ELineType lineType) {
    if (lineType != LT_RS) {
        return false;
    }
    return value >= 1 && value <= 254 && LineByPort(static_cast<std::uint32_t>(value)) == nullptr;
}

bool TLocalDataSource::StringValueIsValid(const std::string& value, ELineType lineType) {
    if (lineType != LT_Ethernet) {
        return false;
    }
    return !value.empty() && std::count(value.begin(), value.end(), ':') == 1;
}

TLocalRSSessionLine* TLocalDataSource::LineByPort(std::uint32_t portNumber) const {
    return dynamic_cast<TLocalRSSessionLine*>(FindElement(portNumber));
}

std::optional<TLineQualitySnapshot> TLocalDataSource::LineQuality(std::uint32_t lineID) const {
    const TLocalRSSessionLine* line = LineByPort(lineID);
    return line != nullptr ? line->Quality() : std::nullopt;
}

const TLocalDataSource::TShortDeviceDescriptor*
TLocalDataSource::Descriptor(std::int32_t DeviceID) const {
    const auto found = FDevices.find(DeviceID);
    return found == FDevices.end() ? nullptr : found->second.get();
}

bool TLocalDataSource::AddComLine(std::uint32_t portNumber, EProtocolType protocol,
                                  std::int32_t portBaudRate, bool allowReadEvent) {
    // A second line on an open port would reconfigure the first one's session and, when
    // released, delete its port.
    if (LineByPort(portNumber) != nullptr) {
        return false;
    }
    auto line = std::make_unique<TLocalRSSessionLine>(portNumber, this, FManager, FLineSettings);
    if (!line->OpenRS(portNumber, protocol, portBaudRate, allowReadEvent)) {
        return false;
    }
    ITreeInterface* added = AddChild(std::move(line));
    DoAddLine(static_cast<std::int32_t>(portNumber), added->GetPath());
    return true;
}

void TLocalDataSource::RemoveLine(std::uint32_t portNumber) {
    ITreeInterface* line = FindElement(portNumber);
    ZAssert(line != nullptr, "LocalDataSource", 275);
    const std::string path = line->GetPath();
    // Descriptors of its devices stay: commands to them find no port and are refused.
    RemoveChild(portNumber);
    DoRemoveLine(static_cast<std::int32_t>(portNumber), path);
}

bool TLocalDataSource::GetLineInfo(std::uint32_t lineID, TLineInfo& info) {
    const TLocalRSSessionLine* line = LineByPort(lineID);
    return line != nullptr && line->GetLineInfo(info);
}

bool TLocalDataSource::Connect() {
    using namespace std::placeholders;
    FManager.OnMNewDevice = [this](IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr,
                                   std::int32_t type, std::int32_t version, std::uint8_t sender,
                                   const void* pku, TDateTime dm) {
        FMNewDevice(rs, port, addr, type, version, sender, pku, dm);
    };
    FManager.OnMLostDevice = [this](IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr,
                                    std::uint8_t sender, const void* pku, TDateTime dm) {
        FMLostDevice(rs, port, addr, sender, pku, dm);
    };
    FManager.OnMNewEvent = [this](IRebuildRSS* rs, std::uint8_t port, TDateTime dm,
                                  const TStringBytes& frame, std::uint8_t sender, const void* pku) {
        FMNewEventProc(rs, port, dm, frame, sender, pku);
    };
    FManager.OnMAsynchAnswer = [this](IRebuildRSS* rs, std::uint8_t port, std::uintptr_t handle,
                                      std::int32_t fast, std::int32_t reserv,
                                      std::int64_t fullAddress, const TMessage& answer) {
        FMAnswerAsyncCommand(rs, port, handle, fast, reserv, fullAddress, answer);
    };
    FManager.OnMNewInitializationDeviceConnectToPKU = [this](IRebuildRSS* rs, const TTpPKU& pku,
                                                             std::int32_t addrHook) {
        FMNewInitializationDeviceConnectToPKU(rs, pku, addrHook);
    };
    FManager.SetOnFastSearchEvent(
        [this](IRebuildRSS* rs, std::uint8_t addr) { FMFastSearchEvent(rs, addr); });
    FConnected = true;
    return true;
}

void TLocalDataSource::Disconnect() {
    FDevices.clear();
    if (!FConnected) {
        return;
    }
    FConnected = false;
    FManager.OnMNewDevice = nullptr;
    FManager.OnMLostDevice = nullptr;
    FManager.OnMNewEvent = nullptr;
    FManager.OnMAsynchAnswer = nullptr;
    FManager.OnMNewInitializationDeviceConnectToPKU = nullptr;
    FManager.SetOnFastSearchEvent(nullptr);
}

void TLocalDataSource::clear() {
    FCallbacks.clear();
    FDevices.clear();
    ITreeDevice::clear();
}

bool TLocalDataSource::saveLineToJson(TJson& lines) {
    for (const auto& child : FList) {
        TJson obj = TJson::object();
        if (!static_cast<TBaseLine&>(*child).saveToJson(obj)) {
            return false;
        }
        lines.push_back(std::move(obj));
    }
    return true;
}

bool TLocalDataSource::loadLineFromJson(const TJson& lines) {
    try {
        bool all = true;
        for (const auto& obj : lines) {
            // A port listed twice is refused before anything is opened: opening it again
            // would reconfigure the live session, and releasing it would delete its port.
            const auto request = LocalLineJson::ReadLine(obj);
            if (request && request->Mode == LT_RS && FindElement(request->PortNumber) != nullptr) {
                all = false;
                continue;
            }
            auto line = std::make_unique<TLocalRSSessionLine>(0, this, FManager, FLineSettings);
            if (!line->openFromJson(obj)) {
                all = false;
                continue;
            }
            const auto id = static_cast<std::int32_t>(line->TreeID());
            ITreeInterface* added = AddChild(std::move(line));
            DoAddLine(id, added->GetPath());
        }
        return all;
    } catch (...) {
        return false;
    }
}

std::int32_t TLocalDataSource::AddAsyncCommand(std::int32_t DeviceID, const TStringBytes& command,
                                               TOnDeviceAnswer callback) {
    const TShortDeviceDescriptor* descriptor = Descriptor(DeviceID);
    ZAssert(descriptor != nullptr, "LocalDataSource", 171);
    TComPortProperty* property = FManager.GetOptionsComPortsFromNumber(descriptor->FCom);
    ZAssert(property != nullptr && property->Port() != nullptr, "LocalDataSource", 174);
    IRebuildRSS* session = property->Port();

    TStringBytes packet(static_cast<std::uint8_t>(descriptor->FAddress));
    std::int32_t number = -1;
    if (descriptor->FPKU < 0) {
        packet += static_cast<std::uint8_t>(command.Size() + 3);
        packet += static_cast<std::uint8_t>(0);
        packet += command;
        number =
            session->mCommandRSS(nullptr, 0, DirectKind, packet, 0, nullptr, -1, 0, 1, nullptr);
    } else {
        packet += command;
        const TCommPackSender panel{static_cast<std::uint8_t>(descriptor->FPKU), 9};
        number =
            session->mCommandRSS(nullptr, 0, ConsoleKind, packet, 0, &panel, -1, 0, 1, nullptr);
    }
    if (number >= 0) {
        FCallbacks[number] = std::move(callback);
    }
    return number;
}

void TLocalDataSource::FMAnswerAsyncCommand(IRebuildRSS*, std::uint8_t, std::uintptr_t,
                                            std::int32_t, std::int32_t, std::int64_t,
                                            const TMessage& answer) {
    const auto* buffer = static_cast<const TStringBytes*>(answer.LParam);
    TStringBytes payload;
    if (answer.Msg == DirectKind) {
        // Address and length byte in front, checksum at the end.
        if (buffer != nullptr && buffer->Size() > 2) {
            payload =
                TStringBytes(std::span<const std::uint8_t>(buffer->data() + 2, buffer->Size() - 3));
        }
    } else if (answer.Msg == ConsoleKind) {
        // Console record: marker (4), length, data type, counter, device address, answer.
        if (buffer != nullptr && buffer->Size() >= 8 && (*buffer)[5] > 2) {
            const std::size_t length = (*buffer)[5] - 3u;
            const std::size_t available = buffer->Size() - 8;
            payload = TStringBytes(
                std::span<const std::uint8_t>(buffer->data() + 8, std::min(length, available)));
        }
    } else {
        return;
    }
    const auto number = static_cast<std::int32_t>(answer.WParam);
    const auto found = FCallbacks.find(number);
    if (found == FCallbacks.end()) {
        return;
    }
    const TOnDeviceAnswer callback = std::move(found->second);
    FCallbacks.erase(found);
    try {
        callback(static_cast<std::int32_t>(FTreeID), number, payload);
    } catch (...) {
        // An element that fails to read its answer does not disturb the line.
    }
}

TLocalRSSessionLine* TLocalDataSource::LineOf(IRebuildRSS* rs, int assertLine1,
                                              int assertLine2) const {
    ZAssert(rs != nullptr, "LocalDataSource", assertLine1);
    TLocalRSSessionLine* line = LineByPort(static_cast<std::uint32_t>(rs->getComport()));
    ZAssert(line != nullptr, "LocalDataSource", assertLine2);
    return line;
}

void TLocalDataSource::FMNewDevice(IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr,
                                   std::int32_t devType, std::int32_t devVersion, std::uint8_t,
                                   const void* dataPKU, TDateTime) {
    TLocalRSSessionLine* line = LineOf(rs, 552, 554);
    const std::int32_t handle = FLastID++;
    // A console reports itself with its entry of the console table.
    const auto* panel = static_cast<const TTpPKU*>(dataPKU);
    const std::uint32_t treeID = panel != nullptr ? panel->Addr : addr;

    if (auto* known = dynamic_cast<TDevice*>(line->FindElement(treeID))) {
        known->SetisLost(false);
        DoFindNewDevice(static_cast<std::int32_t>(treeID), known->DeviceType(),
                        known->DeviceVersion(), known->GetPath());
        return;
    }
    std::unique_ptr<TShortDeviceDescriptor> descriptor;
    if (panel != nullptr) {
        descriptor = std::make_unique<TShortDeviceDescriptor>(handle, 128, panel->Addr, port);
        devType = panel->PKUtype;
        devVersion = panel->Version;
    } else {
        descriptor = std::make_unique<TShortDeviceDescriptor>(handle, addr, -1, port);
    }
    std::unique_ptr<TDevice> device = TDeviceBuilder::GetInstance().BuildDevice(
        handle, static_cast<std::int32_t>(FTreeID), static_cast<std::int32_t>(treeID), devType,
        devVersion, line);
    if (!device) {
        return;
    }
    FDevices[handle] = std::move(descriptor);
    device->SetLoaderMode(rs->GetDeviceInLoader(addr));
    device->SetisLost(false);
    auto* added = static_cast<TDevice*>(line->AddChild(std::move(device)));
    DoFindNewDevice(static_cast<std::int32_t>(treeID), added->DeviceType(), added->DeviceVersion(),
                    added->GetPath());
    added->UpdateStaticInfo();
}

void TLocalDataSource::FMNewInitializationDeviceConnectToPKU(IRebuildRSS* rs, const TTpPKU& pku,
                                                             std::int32_t addrHook) {
    if (addrHook < 0 || addrHook >= static_cast<std::int32_t>(pku.hooking.size())) {
        return;
    }
    const std::int32_t handle = FLastID++;
    TLocalRSSessionLine* line = LineOf(rs, 668, 668);
    const auto number = static_cast<std::uint32_t>(addrHook);
    auto descriptor =
        std::make_unique<TShortDeviceDescriptor>(handle, addrHook, pku.Addr, rs->getComport());
    auto* console = dynamic_cast<TDevice*>(line->FindElement(pku.Addr));
    if (console != nullptr) {
        if (TDevice* known = HookedDevice(*console, number)) {
            known->SetisLost(console->isLost());
            DoFindNewDevice(addrHook, known->DeviceType(), known->DeviceVersion(),
                            known->GetPath());
            return;
        }
    }
    ZAssert(console != nullptr, "LocalDataSource", 754);
    const THookEntry& entry = pku.hooking[number];
    std::unique_ptr<TDevice> device = TDeviceBuilder::GetInstance().BuildDevice(
        handle, static_cast<std::int32_t>(FTreeID), addrHook, entry.Type,
        static_cast<std::int32_t>(entry.Version), console);
    if (!device) {
        return;
    }
    device->SetisLost(false);
    TDevice* added = device.get();
    // Only a console of type 0 takes devices; others keep theirs out of the tree and the
    // device is neither kept nor reported.
    if (!console->AddChildDevice(device)) {
        return;
    }
    FDevices[handle] = std::move(descriptor);
    added->UpdateStaticInfo();
    DoFindNewDevice(addrHook, added->DeviceType(), added->DeviceVersion(), added->GetPath());
}

void TLocalDataSource::FMLostDevice(IRebuildRSS* rs, std::uint8_t, std::uint8_t addr, std::uint8_t,
                                    const void* dataPKU, TDateTime) {
    TLocalRSSessionLine* line = LineOf(rs, 520, 522);
    ITreeInterface* node = nullptr;
    if (const auto* panel = static_cast<const TTpPKU*>(dataPKU)) {
        ITreeInterface* console = line->FindElement(panel->Addr);
        if (console == nullptr || console->isLost()) {
            return;
        }
        node = addr == 0 ? console : HookedDevice(*console, addr);
    } else {
        node = line->FindElement(addr);
    }
    auto* device = dynamic_cast<TDevice*>(node);
    if (device == nullptr) {
        return;
    }
    device->SetisLost(true);
    DoLostDevice(static_cast<std::int32_t>(device->TreeID()), device->DeviceType(),
                 device->DeviceVersion(), device->GetPath());
}

void TLocalDataSource::FMNewEventProc(IRebuildRSS*, std::uint8_t port, TDateTime dmtm,
                                      const TStringBytes& event, std::uint8_t,
                                      const void* dataPKU) {
    std::string path = GetPath() + "/" + std::to_string(port);
    std::int32_t code = 0;
    TStringBytes raw(static_cast<std::uint8_t>(0x02));
    if (const auto* fromConsole = static_cast<const TStructEventFromPKU*>(dataPKU)) {
        path += "/" + std::to_string(fromConsole->AdrPku) + "/" +
                std::to_string(fromConsole->DataBody.Addr);
        code = fromConsole->DataBody.Ev;
        dmtm = fromConsole->DataBody.DateTime;
        raw += fromConsole->DataBody.Data;
    } else {
        if (event.Size() < 4) {
            return;
        }
        path += "/" + std::to_string(event[1]);
        const std::uint8_t answerCode = event[3];
        if (answerCode == 4 || answerCode == 12 || answerCode == 14) {
            code = event[4];
        }
        raw += event;
    }
    if (code == 0) {
        return;
    }
    std::string text;
    TStateParser::ParseEventCode(code, text);
    DoNewEvent(path, dmtm, text, raw);
}

void TLocalDataSource::FMFastSearchEvent(IRebuildRSS* rs, std::uint8_t currAddr) {
    ZAssert(rs != nullptr, "LocalDataSource", 506);
    TLocalRSSessionLine* line = LineByPort(static_cast<std::uint32_t>(rs->getComport()));
    if (line == nullptr) {
        return;
    }
    DoFastSearchEvent(static_cast<std::int32_t>(line->TreeID()), currAddr, line->GetPath());
}
