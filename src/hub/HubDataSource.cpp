#include "hub/HubDataSource.h"

#include "common/AssertionFailure.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "descriptions/ElementBuilder.h"
#include "descriptions/StateParser.h"
#include "hub/HubLine.h"
#include "hub/HubPlaceChoice.h"
#include "hub/HubTrafficLog.h"
#include "hub/HubTransport.h"
#include "support/LangDataModule.h"

#include <stdexcept>
#include <vector>

namespace {

TDevice* DeviceChild(const ITreeInterface* parent, std::int32_t id) {
    if (parent == nullptr || id < 0) {
        return nullptr;
    }
    // A line holds devices only: its index answers.
    if (parent->level() == TEL_Line) {
        return dynamic_cast<TDevice*>(parent->FindElement(static_cast<std::uint32_t>(id)));
    }
    // A device behind a console shares the tree ids of its console's elements: look for the
    // device among the children, not for the first child with that id.
    for (const auto& child : parent->Childs()) {
        if (child->TreeID() == static_cast<std::uint32_t>(id)) {
            if (auto* device = dynamic_cast<TDevice*>(child.get())) {
                return device;
            }
        }
    }
    return nullptr;
}

} // namespace

THubDataSource::THubDataSource(std::uint32_t ID, ITreeInterface* parent)
    : ITreeDevice(ID, parent),
      FHubAdapter(std::make_unique<THubAdapter>(THubServSet{hstAdapter, hstAuth})),
      FReconnect(std::make_unique<THubReconnect>([this] { Open(); })) {
    FAdapterID = static_cast<std::int32_t>(ID);
    FProxy.FPort = 3128;
    FCallbacks.reserve(1024);
    THubAdapter& a = *FHubAdapter;
    a.SetPingTimeOut(PingIntervalMs);
    a.SetPingTryCount(PingTries);
    a.FOnConnectEvent = [this](THubAdapter*, bool connected) { OnConnect(connected); };
    a.FOnAuthEvent = [this](THubAdapter*, bool) { OnAuth(); };
    a.FOnGetEvent = [this](THubAdapter*, std::int32_t, TjqType type) { OnGet(type); };
    a.FOnDeviceState = [this](THubAdapter*, std::uint32_t id, THubDeviceState state,
                              THubDevType* entry) { OnDeviceState(id, state, entry); };
    a.FOnDelBusEvent = [this](THubAdapter*, std::int32_t id, bool) {
        if (id >= 0) {
            DropLine(static_cast<std::uint32_t>(id));
        }
    };
    a.FOnGetRawEvent = [this](THubAdapter*, std::int32_t id, const TStringBytes& bytes) {
        OnRaw(id, bytes);
    };
    a.FOnGetInitialEvent = [this](THubAdapter*, std::uint32_t id, const TStringBytes& bytes,
                                  TDateTime time) { OnDeviceEvent(id, bytes, time); };
    a.FOnErrorEvent = [this](THubAdapter*, TjqType type, const std::string& text) {
        OnError(type, text);
    };
    a.FOnReadyEvent = [this](THubAdapter* adapter, bool, const std::string&) {
        if (OnHubIdentity) {
            OnHubIdentity(adapter->Info());
        }
    };
    a.FOnGetSplitMsgEvent = [this](THubAdapter*, const std::string& message) {
        if (FTrafficLog) {
            FTrafficLog->Received(message);
        }
    };
    a.FOnSendMsgEvent = [this](THubAdapter*, const std::string& request) {
        if (FTrafficLog) {
            FTrafficLog->Sent(request);
        }
    };
}

THubDataSource::~THubDataSource() {
    // Nothing the closing socket reports may reach a half-destroyed data source.
    FdoDisconnect = true;
    FReconnect.reset();
    FHubAdapter->FOnConnectEvent = nullptr;
    FHubAdapter->FOnGetRawEvent = nullptr;
    FHubAdapter->FOnErrorEvent = nullptr;
    FHubAdapter.reset();
    FCallbacks.clear();
}

std::string THubDataSource::name() const {
    return TDeviceController::HubDisplayName(HubTypeName(FDevHubType), FTCPConnect.FHost,
                                             FTCPConnect.FPort);
}

void THubDataSource::CheckNotConnected(const char* parameter) const {
    if (FConnected) {
        throw std::logic_error("Err001: " + name() + " is connected!\rParameter " + parameter +
                               " can't by changed!");
    }
}

void THubDataSource::SetTCPConnect(const THubConnecOptions& value) {
    CheckNotConnected("TCPConnect");
    FTCPConnect.Assign(&value);
}

void THubDataSource::SetProxy(const THubConnecOptions& value) {
    CheckNotConnected("Proxy");
    FProxy.Assign(&value);
}

void THubDataSource::SetUseSSL(bool value) {
    CheckNotConnected("SSL");
    FSSL = value;
}

void THubDataSource::SetRequestTimeOut(std::uint32_t ms) {
    FHubAdapter->SetRequestTimeOut(ms);
}

THubLine* THubDataSource::LineByID(std::uint32_t lineID) const {
    return dynamic_cast<THubLine*>(FindElement(lineID));
}

bool THubDataSource::Connect() {
    FdoDisconnect = false;
    ZAssert(FHubAdapter != nullptr, "HubDataSource", 155);
    FReconnect->SetWanted(true);
    Open();
    return true;
}

void THubDataSource::Open() {
    if (!FHubAdapter->Active()) {
        FAttemptRefused = false;
        const std::uint16_t port = FTCPConnect.FPort;
        if (!FTrafficLog ||
            FTrafficLog->FileName() != THubTrafficLog::FileNameFor(FTCPConnect.FHost, port)) {
            FTrafficLog = std::make_unique<THubTrafficLog>(FTCPConnect.FHost, port);
        }
        FHubAdapter->Init(FTCPConnect.FHost, FTCPConnect.FPort, FSSL, FConnectTimeOut, &FProxy);
        FHubAdapter->SetActive(true);
    }
    FConnected = true;
}

void THubDataSource::Reconnect() {
    FdoDisconnect = false;
    FTellRefusal = true;
    FReconnect->SetWanted(true);
    if (FConnectState == CS_CONNECT) {
        FTellRefusal = false;
        return; // it is back already
    }
    FReconnect->Now();
}

void THubDataSource::Disconnect() {
    FdoDisconnect = true;
    FTellRefusal = false;
    FReconnect->SetWanted(false);
    FHubAdapter->SetActive(false);
    FConnected = false;
}

void THubDataSource::clear() {
    FShown.Clear();
    FStaticInfo.Clear();
    ITreeDevice::clear();
    FDroppedLines.clear();
    if (THubAdapt* lists = FHubAdapter->Adapter()) {
        lists->Clear();
    }
}

void THubDataSource::OnConnect(bool connected) {
    if (connected) {
        // The hub counts as back once it has let us in (OnAuth), not when a socket opens.
        if (THubAuth* auth = FHubAdapter->Auth()) {
            auth->Login(FTCPConnect.FUsername, FTCPConnect.FPassword);
        }
        return;
    }
    const bool toldBefore = FConnectState == CS_DISCONNECT;
    FConnectState = CS_DISCONNECT;
    if (FTrafficLog) {
        FTrafficLog->PingsUnanswered();
    }
    LossHandling(toldBefore);
}

void THubDataSource::LossHandling(bool toldBefore) {
    FLastState = FConnectState;
    SetisLost(true);
    FConnected = false;
    if (!FdoDisconnect && !toldBefore) {
        DoNewEvent(GetPath(), Now(),
                   name() + ": " + TLangDataModule::GetInstance().GetTextOrDefault(LinkLostKey),
                   TStringBytes());
        DoLostDevice(static_cast<std::int32_t>(FTreeID), 0, "", GetPath());
    }
    // Commands still under way get their failed answer now; none waits for a hub that
    // is gone. (The transport fails them too; whichever comes first answers.)
    std::vector<std::int32_t> pending;
    pending.reserve(FCallbacks.size());
    for (const auto& [id, callback] : FCallbacks) {
        pending.push_back(id);
    }
    for (const std::int32_t id : pending) {
        OnRaw(id, TStringBytes(THubAdapter::RawErrorBytes));
    }
    if (OnLinkState && !toldBefore) {
        OnLinkState(false);
    }
    if (!FdoDisconnect) {
        FReconnect->Failed();
    }
}

void THubDataSource::OnAuth() {
    FLastState = FConnectState;
    const bool back = FConnectState == CS_DISCONNECT;
    FConnectState = CS_CONNECT;
    FRefusal = {};
    FTellRefusal = false;
    FReconnect->Up();
    SetisLost(false);
    if (back) {
        DoNewEvent(GetPath(), Now(),
                   name() + ": " + TLangDataModule::GetInstance().GetTextOrDefault(LinkBackKey),
                   TStringBytes());
    }
    if (THubAdapt* lists = FHubAdapter->Adapter()) {
        lists->GetPortList();
        lists->GetBusList();
        lists->GetDevList();
    }
    if (OnLinkState) {
        OnLinkState(true);
    }
}

void THubDataSource::OnGet(TjqType type) {
    if (type == jqtbusList) {
        BuildLines();
        // Devices listed before their lines came find them now.
        BuildDevices(true);
        AskStaticInfo();
    } else if (type == jqtDevList) {
        BuildDevices(false);
        AskStaticInfo();
        if (OnDevicesBuilt) {
            OnDevicesBuilt();
        }
    }
}

void THubDataSource::BuildLines() {
    THubAdapt* lists = FHubAdapter->Adapter();
    if (lists == nullptr) {
        return;
    }
    for (const auto& bus : lists->BusList()) {
        if (bus->Id < 0) {
            continue; // a tree id is never negative
        }
        const auto id = static_cast<std::uint32_t>(bus->Id);
        ITreeInterface* line = FindElement(id);
        if (line == nullptr) {
            auto created = std::make_unique<THubLine>(
                id, this, "[" + std::to_string(id) + "]" + bus->protocol);
            line = AddChild(std::move(created));
        }
        DoAddLine(bus->Id, line->GetPath());
    }
    // Lines the hub no longer lists go.
    std::vector<std::uint32_t> unlisted;
    for (const auto& child : Childs()) {
        if (lists->GetBusById(static_cast<std::int32_t>(child->TreeID())) == nullptr) {
            unlisted.push_back(child->TreeID());
        }
    }
    for (const std::uint32_t id : unlisted) {
        DropLine(id);
    }
}

void THubDataSource::DropLine(std::uint32_t id) {
    ITreeInterface* line = FindElement(id);
    if (line == nullptr) {
        return;
    }
    const std::string path = line->GetPath();
    FShown.ForgetUnder(line);
    line->SetisLost(true);
    FDroppedLines.push_back(TakeChild(id));
    DoRemoveLine(static_cast<std::int32_t>(id), path);
}

TDevice* THubDataSource::NodeAt(const THubDevType& entry) const {
    if (entry.bus < 0) {
        return nullptr;
    }
    const ITreeInterface* parent = FindElement(static_cast<std::uint32_t>(entry.bus));
    if (parent != nullptr && entry.master >= 0) {
        parent = DeviceChild(parent, entry.master);
    }
    return DeviceChild(parent, entry.Addr);
}

TDevice* THubDataSource::BuildDevice(const THubDevType& entry) {
    THubLine* line = entry.bus >= 0 ? LineByID(static_cast<std::uint32_t>(entry.bus)) : nullptr;
    if (line == nullptr || entry.Addr < 0) {
        return nullptr; // its line is not (yet) in the tree
    }
    // A device behind another one needs that one in the tree first; the hub's list is
    // built masters first, so only a master the hub does not list leaves it out.
    if (entry.master >= 0 && DeviceChild(line, entry.master) == nullptr) {
        return nullptr;
    }
    std::unique_ptr<TDevice> device = TDeviceBuilder::GetInstance().BuildDevice(
        static_cast<std::int32_t>(entry.Id), static_cast<std::int32_t>(FTreeID), entry.Addr,
        entry.dType, entry.dVer, nullptr);
    if (!device) {
        return nullptr;
    }
    if (entry.master < 0) {
        return line->addDevice(std::move(device));
    }
    return line->addDeviceToPKU(static_cast<std::uint32_t>(entry.master), std::move(device));
}

TDevice* THubDataSource::Follow(const THubDevType& entry, bool build, bool& created) {
    created = false;
    TDevice* at = NodeAt(entry);
    if (TDevice* before = FShown.ById(entry.Id); before != nullptr && before != at) {
        FShown.Take(entry.Id);
        ShowGone(*before);
    }
    if (at != nullptr) {
        if (static_cast<std::uint32_t>(at->DeviceID()) != entry.Id) {
            return nullptr;
        }
        FShown.Bind(entry.Id, at);
        return at;
    }
    if (!build || (at = BuildDevice(entry)) == nullptr) {
        return nullptr;
    }
    created = true;
    FShown.Bind(entry.Id, at);
    return at;
}

void THubDataSource::ShowGone(TDevice& device) {
    device.SetisLost(true);
    DoLostDevice(static_cast<std::int32_t>(device.TreeID()), device.DeviceType(),
                 device.DeviceVersion(), device.GetPath());
    DeviceText(device, DeviceLostKey);
}

void THubDataSource::BuildDevices(bool onlyMissing) {
    THubAdapt* lists = FHubAdapter->Adapter();
    if (lists == nullptr) {
        return;
    }
    const auto shown = ChooseShownEntries(lists->DevList(), [this](const THubDevType& entry) {
        const TDevice* at = NodeAt(entry);
        return at != nullptr && static_cast<std::uint32_t>(at->DeviceID()) == entry.Id;
    });
    // Devices directly on a line first, so that the devices behind them find them.
    for (const bool behind : {false, true}) {
        for (const auto& entry : lists->DevList()) {
            if ((entry->master >= 0) != behind || !shown.contains(entry.get())) {
                continue;
            }
            if (onlyMissing && NodeAt(*entry) != nullptr) {
                continue;
            }
            bool created = false;
            TDevice* device = Follow(*entry, true, created);
            if (device == nullptr) {
                continue;
            }
            device->SetisLost(IsLostState(entry->dState));
            if (created) {
                FStaticInfo.Add(entry->Id);
            }
            DoFindNewDevice(static_cast<std::int32_t>(device->TreeID()), device->DeviceType(),
                            device->DeviceVersion(), device->GetPath());
        }
    }
    if (onlyMissing) {
        return;
    }
    // Devices the hub no longer lists are shown lost.
    std::vector<std::uint32_t> unlisted;
    for (const auto& [id, node] : FShown.Bound()) {
        if (lists->GetDevById(id) == nullptr) {
            unlisted.push_back(id);
        }
    }
    for (const std::uint32_t id : unlisted) {
        ShowGone(*FShown.Take(id));
    }
    // Nodes that show no device stay lost, also after a reconnection marked the whole tree
    // present.
    for (TDevice* left : FShown.Left()) {
        left->SetisLost(true);
    }
}

void THubDataSource::AskStaticInfo() {
    // A connection going down fails its commands one by one before it tells it is down:
    // the socket tells first.
    if (FConnectState != CS_CONNECT || !FConnected || !FHubAdapter->Active()) {
        FStaticInfo.Clear(); // the next login builds and asks again
        return;
    }
    FStaticInfo.Drain([this] { return FCallbacks.size(); },
                      [this](std::uint32_t id) {
                          if (TDevice* device = FShown.ById(id)) {
                              device->UpdateStaticInfo();
                          }
                      });
}

void THubDataSource::DeviceText(const TDevice& device, const char* key) {
    DoNewEvent(device.GetPath(), Now(),
               TLangDataModule::GetInstance().GetTextOrDefault(key) + device.name() + ")",
               TStringBytes());
}

void THubDataSource::OnDeviceState(std::uint32_t id, THubDeviceState state, THubDevType* entry) {
    if (entry == nullptr) {
        // Removed from the hub: the node that showed the device shows it no longer.
        if (TDevice* gone = FShown.Take(id)) {
            ShowGone(*gone);
        }
        return;
    }
    // A device that moved is as present at its new place as it was at the old one; the
    // state the hub repeats with the move may be an old one.
    if (const TDevice* before = FShown.ById(entry->Id);
        before != nullptr && before != NodeAt(*entry) && state != hdsReady) {
        state = before->isLost() ? hdsLost : hdsReady;
    }
    bool created = false;
    // A device that came to the hub after its list was read joins the tree once ready.
    TDevice* device = Follow(*entry, state == hdsReady, created);
    if (device == nullptr) {
        return;
    }
    if (created) {
        FStaticInfo.Add(entry->Id);
        AskStaticInfo();
    }
    const auto treeID = static_cast<std::int32_t>(device->TreeID());
    switch (state) {
    case hdsUnknown:
        DeviceText(*device, DeviceUnknownKey);
        break;
    case hdsReady:
        device->SetisLost(false);
        DoFindNewDevice(treeID, device->DeviceType(), device->DeviceVersion(), device->GetPath());
        DeviceText(*device, DeviceBackKey);
        break;
    case hdsLost:
    case hdsOffline:
    case hdsRemoved:
        device->SetisLost(true);
        DoLostDevice(treeID, device->DeviceType(), device->DeviceVersion(), device->GetPath());
        DeviceText(*device, DeviceLostKey);
        break;
    }
}

std::int32_t THubDataSource::AddAsyncCommand(std::int32_t DeviceID, const TStringBytes& command,
                                             TOnDeviceAnswer callback) {
    THubAdapt* lists = FHubAdapter->Adapter();
    if (lists == nullptr) {
        return -1;
    }
    const std::int32_t id = lists->SendRaw(static_cast<std::uint32_t>(DeviceID), command);
    if (id >= 0) {
        FCallbacks[id] = std::move(callback);
    }
    return id;
}

void THubDataSource::OnRaw(std::int32_t id, const TStringBytes& bytes) {
    TStringBytes answer = bytes;
    if (answer.IsEmpty()) {
        answer = TStringBytes{10, 0};
    }
    const auto found = FCallbacks.find(id);
    if (found == FCallbacks.end()) {
        return;
    }
    const TOnDeviceAnswer callback = std::move(found->second);
    FCallbacks.erase(found);
    try {
        callback(static_cast<std::int32_t>(FTreeID), id, answer);
    } catch (...) {
        // An element that fails on its answer does not disturb the hub.
    }
    AskStaticInfo();
}

void THubDataSource::OnError(TjqType type, const std::string& text) {
    if (OnHubError) {
        OnHubError(type, text);
    }
    if (type == jqtWSError || type == jqtWSExcept || type == jqtDevInfoGet) {
        DoAdapterError(static_cast<std::int32_t>(type), text);
    }
    if (type == jqtPing && FTrafficLog) {
        FTrafficLog->PingsUnanswered();
    }
    // What is wrong with the hub's lists (entries beyond the address limits skipped, a list
    // refused) shows in the events, each text once.
    if ((type == jqtDevList || type == jqtbusList || type == jqtportList) &&
        FListNotices.insert(text).second) {
        DoNewEvent(GetPath(), Now(), name() + ": " + text, TStringBytes());
    }
    const THubTransport& transport = FHubAdapter->Transport();
    switch (type) {
    case jqtVerifyPeer:
        Refused(
            {hrCertificate, text, transport.RejectedFingerprint(), transport.RejectedCertificate()},
            type);
        break;
    case jqtConnect: {
        FConnected = false;
        // A connection ended by a refused certificate does not open either: that was told.
        if (!FAttemptRefused) {
            const std::string& reason = transport.LastSocketFailure().Text;
            Refused({hrUnreachable, reason.empty() ? text : text + ": " + reason, {}, {}}, type);
        }
        if (!FdoDisconnect) {
            FReconnect->Failed();
        }
        break;
    }
    case jqtAuStart:
    case jqtAuLogin:
        Refused({hrLogin, text, {}, {}}, type);
        // Not in: the connection is given up, the next attempt logs in again.
        FHubAdapter->SetActive(false);
        break;
    default:
        break;
    }
}

void THubDataSource::Refused(THubRefusal refusal, TjqType type) {
    FAttemptRefused = true;
    FRefusal = std::move(refusal);
    if (OnRefused) {
        OnRefused(FRefusal);
    }
    if (FTellRefusal) {
        FTellRefusal = false;
        DoAdapterError(static_cast<std::int32_t>(type), FRefusal.Text);
    }
}

void THubDataSource::RemoveLine(std::uint32_t portNumber) {
    ITreeInterface* line = FindElement(portNumber);
    if (line == nullptr) {
        return;
    }
    const std::string path = line->GetPath();
    FShown.ForgetUnder(line);
    RemoveChild(portNumber);
    DoRemoveLine(static_cast<std::int32_t>(portNumber), path);
}

bool THubDataSource::GetLineInfo(std::uint32_t lineID, TLineInfo& info) {
    const THubLine* line = LineByID(lineID);
    if (line == nullptr) {
        return false;
    }
    info = line->GetLineInfo();
    return true;
}

void THubDataSource::OnDeviceEvent(std::uint32_t id, const TStringBytes& bytes, TDateTime time) {
    // The device's event answer as on a line, without address, length and checksum: the
    // answer code, then the event code.
    if (bytes.Size() < 2) {
        return;
    }
    const std::uint8_t answerCode = bytes[1];
    if (answerCode != 4 && answerCode != 12 && answerCode != 14) {
        return;
    }
    const std::int32_t code = bytes[2];
    const ITreeInterface* device = FShown.ById(id);
    if (device == nullptr || code == 0) {
        return;
    }
    std::string text;
    TStateParser::ParseEventCode(code, text);
    TStringBytes raw(static_cast<std::uint8_t>(0x02));
    raw += bytes;
    DoNewEvent(device->GetPath(), time, text, raw);
}
