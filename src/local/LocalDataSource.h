#pragma once
// TLocalDataSource: the data source of the RS-485 lines on this computer's serial ports
// and converters, always data source 0. It opens lines on the multi-port manager, turns
// the manager's reports (device found or lost, answers, events, search progress) into
// tree nodes and data-source events, and carries the elements' commands to the devices.

#include "core/LineQualitySource.h"
#include "core/TreeDevice.h"
#include "line/IRebuildRSS.h"
#include "line/LoopMessage.h"
#include "local/LineSettingsStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

class TMRSS;
class TLocalRSSessionLine;
struct TTpPKU;

class TLocalDataSource : public ITreeDevice, public ILineQualitySource {
public:
    // How a device built by this data source is reached.
    class TShortDeviceDescriptor {
    public:
        TShortDeviceDescriptor(std::int32_t ID, std::int32_t Address, std::int32_t PKU,
                               std::int32_t COM)
            : FID(ID), FCom(COM), FPKU(PKU), FAddress(Address) {}
        std::int32_t FID;
        std::int32_t FCom;
        std::int32_t FPKU; // -1: addressed directly on the line
        std::int32_t FAddress;
    };

    static constexpr std::uint32_t DirectKind = 1027;
    static constexpr std::uint32_t ConsoleKind = 1026;

    TLocalDataSource(std::uint32_t ID, ITreeInterface* parent, TMRSS& manager);
    ~TLocalDataSource() override;

    // Where the lines opened from now on read their port's settings and write back what
    // changed; the process-wide registry store unless set.
    void SetLineSettingsSource(TLineSettingsSource source) { FLineSettings = std::move(source); }

    using ITreeDevice::AddEthernetLine;

    // "Локальный компьютер" in the active language.
    std::string name() const override;
    EAdapterType adpterType() override { return AT_LOCAL; }
    bool IsSupportedLineType(ELineType lineType) override { return lineType == LT_RS; }
    bool IsSupportedProtocol(ELineType lineType, EProtocolType protocol) override;
    bool IsSafeReadEvent(ELineType, EProtocolType) override { return false; }
    bool IsSupportNoReadEvent(ELineType lineType, EProtocolType protocol) override;
    bool IsSupportedBaudrateSetup(ELineType lineType, EProtocolType protocol) override;
    bool FillBaudrateList(std::vector<std::string>& list) override;
    bool IntValueIsValid(std::int32_t value, ELineType lineType) override;
    bool StringValueIsValid(const std::string& value, ELineType lineType) override;
    bool AddComLine(std::uint32_t portNumber, EProtocolType protocol, std::int32_t portBaudRate,
                    bool allowReadEvent) override;
    bool AddEthernetLine(const std::string&, std::int32_t, EProtocolType, bool) override {
        return false;
    }
    bool AddPresetLine(std::uint32_t, EProtocolType, bool) override { return false; }
    std::int32_t AddAsyncCommand(std::int32_t DeviceID, const TStringBytes& command,
                                 TOnDeviceAnswer callback) override;
    void RemoveLine(std::uint32_t portNumber) override;
    bool GetLineInfo(std::uint32_t lineID, TLineInfo& info) override;
    bool Connect() override;
    void Disconnect() override;
    void clear() override;
    bool saveParamToJson(TJson&) override { return true; }
    bool loadParamFromJson(const TJson&) override { return true; }
    bool saveLineToJson(TJson& lines) override;
    bool loadLineFromJson(const TJson& lines) override;

    TLocalRSSessionLine* LineByPort(std::uint32_t portNumber) const;
    // ILineQualitySource: the session's statistics of the line on that port.
    std::optional<TLineQualitySnapshot> LineQuality(std::uint32_t lineID) const override;
    const TShortDeviceDescriptor* Descriptor(std::int32_t DeviceID) const;
    std::size_t PendingAnswers() const { return FCallbacks.size(); }
    std::int32_t LastID() const { return FLastID; }

    // The engine's reports (main thread), public for the manager's callbacks.
    void FMNewDevice(IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr, std::int32_t devType,
                     std::int32_t devVersion, std::uint8_t sender, const void* dataPKU,
                     TDateTime dm);
    void FMLostDevice(IRebuildRSS* rs, std::uint8_t port, std::uint8_t addr, std::uint8_t sender,
                      const void* dataPKU, TDateTime dm);
    void FMNewEventProc(IRebuildRSS* rs, std::uint8_t port, TDateTime dmtm,
                        const TStringBytes& event, std::uint8_t sender, const void* dataPKU);
    void FMAnswerAsyncCommand(IRebuildRSS* rs, std::uint8_t port, std::uintptr_t postHandle,
                              std::int32_t fast, std::int32_t reserv, std::int64_t fullAddress,
                              const TMessage& answer);
    void FMFastSearchEvent(IRebuildRSS* rs, std::uint8_t currAddr);
    void FMNewInitializationDeviceConnectToPKU(IRebuildRSS* rs, const TTpPKU& pku,
                                               std::int32_t addrHook);

private:
    TLocalRSSessionLine* LineOf(IRebuildRSS* rs, int assertLine1, int assertLine2) const;

    TMRSS& FManager;
    TLineSettingsSource FLineSettings;
    std::int32_t FLastID = 1;
    std::unordered_map<std::int32_t, std::unique_ptr<TShortDeviceDescriptor>> FDevices;
    std::unordered_map<std::int32_t, TOnDeviceAnswer> FCallbacks;
    bool FConnected = false;
};
