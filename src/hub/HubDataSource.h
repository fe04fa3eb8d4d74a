#pragma once
// THubDataSource: the data source of one network hub, the counterpart of the local data
// source. It owns the hub adapter, connects it when the controller adds the data source,
// logs in, mirrors the hub's lines and devices into the tree (THubLine, TDevice), passes
// the elements' commands to the hub as raw commands and their answers back, and tells
// connection loss and recovery, device loss and recovery and connection errors through
// the data-source events. A hub that was lost, or could not be reached, is tried again
// with growing pauses until it is back or the data source is disconnected (THubReconnect).
//
// A raw command always comes back to its caller: with the device's answer, with the
// bytes of "error" when the hub refused it, did not answer it within the request time-out
// or the connection was lost, or with the bytes 10, 0 for an empty answer.

#include "core/TreeDevice.h"
#include "hub/HubAdapter.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubConnecOptions.h"
#include "hub/HubDeviceIndex.h"
#include "hub/HubReconnect.h"
#include "hub/HubStaticInfoQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class TDevice;
class THubLine;
class THubTrafficLog;

class THubDataSource : public ITreeDevice {
public:
    // Keys of the main language module's texts of the events the source raises itself.
    static constexpr const char* LinkLostKey = "hub_link_lost";
    static constexpr const char* LinkBackKey = "hub_link_back";
    static constexpr const char* DeviceLostKey = "hub_device_lost";
    static constexpr const char* DeviceBackKey = "hub_device_back";
    static constexpr const char* DeviceUnknownKey = "hub_device_unknown";
    static constexpr std::uint32_t DefaultConnectTimeOutMs = 500;
    static constexpr std::uint32_t PingIntervalMs = 750;
    static constexpr std::int32_t PingTries = 5;

    THubDataSource(std::uint32_t ID, ITreeInterface* parent);
    ~THubDataSource() override;

    std::string name() const override;
    EAdapterType adpterType() override { return AT_HUB; }
    bool IsSupportedLineType(ELineType lineType) override { return lineType == LT_Preset; }
    bool IsSupportedProtocol(ELineType, EProtocolType protocol) override {
        return protocol == PT_Velta || protocol == PT_VeltaPro;
    }
    bool IsSafeReadEvent(ELineType, EProtocolType) override { return true; }
    bool IsSupportNoReadEvent(ELineType, EProtocolType) override { return false; }
    TPresetLineList GetPresetLineList() override { return {}; }
    // No line can be added to a hub, so no value of a hub is ever valid.
    bool IntValueIsValid(std::int32_t, ELineType) override { return false; }
    bool StringValueIsValid(const std::string&, ELineType) override { return false; }
    bool AddComLine(std::uint32_t, EProtocolType, std::int32_t, bool) override { return false; }
    std::int32_t AddAsyncCommand(std::int32_t DeviceID, const TStringBytes& command,
                                 TOnDeviceAnswer callback) override;
    void RemoveLine(std::uint32_t portNumber) override;
    bool GetLineInfo(std::uint32_t lineID, TLineInfo& info) override;
    bool Connect() override;
    void Disconnect() override;
    EConnectState getConnectState() override { return FConnectState; }
    void clear() override;
    // Hubs are not part of the saved configuration.
    bool saveParamToJson(TJson&) override { return false; }
    bool loadParamFromJson(const TJson&) override { return false; }
    bool saveLineToJson(TJson&) override { return false; }
    bool loadLineFromJson(const TJson&) override { return false; }

    // Refused while connected (an exception naming the parameter).
    void SetTCPConnect(const THubConnecOptions& value);
    void SetProxy(const THubConnecOptions& value);
    void SetUseSSL(bool value);
    const THubConnecOptions& TCPConnect() const { return FTCPConnect; }
    const THubConnecOptions& Proxy() const { return FProxy; }
    bool UseSSL() const { return FSSL; }
    EHubTypes DevHubType() const { return FDevHubType; }
    void SetDevHubType(EHubTypes value) { FDevHubType = value; }
    bool Connected() const { return FConnected; }
    // How long opening the socket may take; how long a raw command may stay unanswered.
    void SetConnectTimeOut(std::uint32_t ms) { FConnectTimeOut = ms; }
    void SetRequestTimeOut(std::uint32_t ms);

    // An attempt at once that the user asked for: its refusal, if any, is reported as the
    // data source's error (the type of the refusal and its text).
    void Reconnect();
    // Why the last attempt to reach the hub failed; none once the hub is back.
    const THubRefusal& Refusal() const { return FRefusal; }
    THubReconnect& Reconnection() { return *FReconnect; }

    THubAdapter& HubAdapter() { return *FHubAdapter; }
    THubLine* LineByID(std::uint32_t lineID) const;
    std::size_t PendingAnswers() const { return FCallbacks.size(); }
    // New devices whose versions are still to be asked.
    std::size_t StaticInfoWaiting() const { return FStaticInfo.Waiting(); }

    // For programs that report what the data-source events leave out (a refused login, a
    // rejected certificate, a hub that cannot be reached): every error of the adapter.
    std::function<void(TjqType errType, const std::string& text)> OnHubError;
    // The hub's identity, each time it was read.
    std::function<void(const THubInfo& info)> OnHubIdentity;
    // Logged in (true), or the connection lost or closed (false).
    std::function<void(bool up)> OnLinkState;
    // An attempt to reach the hub was refused (each time).
    std::function<void(const THubRefusal& refusal)> OnRefused;
    // The device list was answered and its devices are in the tree.
    std::function<void()> OnDevicesBuilt;

private:
    void CheckNotConnected(const char* parameter) const;
    void Open();
    void Refused(THubRefusal refusal, TjqType type);
    void OnConnect(bool connected);
    void OnAuth();
    // toldBefore: the loss was told already (an attempt to come back failed).
    void LossHandling(bool toldBefore);
    void OnGet(TjqType type);
    void BuildLines();
    // onlyMissing: only the devices not in the tree yet are built and told.
    void BuildDevices(bool onlyMissing);
    // The device node at the entry's place, whichever hub device it was built for.
    TDevice* NodeAt(const THubDevType& entry) const;
    TDevice* BuildDevice(const THubDevType& entry);
    // The node showing the entry's device at the entry's place: the one shown before when
    // the device did not move, else the node there built for it, else (with `build`) a new
    // one. A node the device left shows it lost. nullptr when the place holds another
    // device's node, or there is none and none may be built.
    TDevice* Follow(const THubDevType& entry, bool build, bool& created);
    // The device the node showed left it (moved, removed): it is shown lost.
    void ShowGone(TDevice& device);
    // A line the hub no longer has goes from the tree, its devices lost. Windows may still
    // hold its nodes (a selection of its elements): they are kept until the data source
    // is cleared or released.
    void DropLine(std::uint32_t id);
    // Asks the versions of waiting new devices while the hub has room for the commands.
    void AskStaticInfo();
    void OnDeviceState(std::uint32_t id, THubDeviceState state, THubDevType* entry);
    void OnRaw(std::int32_t id, const TStringBytes& bytes);
    // A device's event, reported by the hub as its initial-control record.
    void OnDeviceEvent(std::uint32_t id, const TStringBytes& bytes, TDateTime time);
    void OnError(TjqType type, const std::string& text);
    // Raises the event of the text of `key` followed by the device's name.
    void DeviceText(const TDevice& device, const char* key);

    THubConnecOptions FTCPConnect;
    THubConnecOptions FProxy;
    bool FSSL = false;
    bool FdoDisconnect = false;
    EConnectState FConnectState = CS_UNKNOWN;
    EConnectState FLastState = CS_UNKNOWN;
    std::unique_ptr<THubAdapter> FHubAdapter;
    std::unordered_map<std::int32_t, TOnDeviceAnswer> FCallbacks;
    bool FConnected = false;
    EHubTypes FDevHubType = htKT80Hub;
    std::uint32_t FConnectTimeOut = DefaultConnectTimeOutMs;
    std::unique_ptr<THubTrafficLog> FTrafficLog;
    std::unique_ptr<THubReconnect> FReconnect;
    THubRefusal FRefusal;
    // The refusal of the attempt under way is reported (the user asked for it).
    bool FTellRefusal = false;
    bool FAttemptRefused = false; // the attempt under way was refused and told so
    THubDeviceIndex FShown;
    THubStaticInfoQueue FStaticInfo;
    std::vector<std::unique_ptr<ITreeInterface>> FDroppedLines;
    // The list warnings and errors shown in the events so far: each is shown once.
    std::set<std::string> FListNotices;
};
