#pragma once
// TRebuildRss: the line session as the multi-port manager runs it. Adds the reactions to a
// device found, lost or false (keys, clocks), the process-wide command numbers, and the
// bridge callbacks that carry the port number to the manager.

#include "line/IRebuildRSS.h"
#include "line/rssess.h"

#include <atomic>
#include <functional>

class TRebuildRss : public TRSSession, public IRebuildRSS {
public:
    using TBridgeAddress = std::function<void(TRebuildRss& rs, std::uint8_t addr)>;
    using TBridgeEvent = std::function<void(TRebuildRss& rs, const TStringBytes& frame)>;
    using TBridgeAnswer =
        std::function<void(TRebuildRss& rs, std::uintptr_t postHandle, std::int32_t fast,
                           std::int32_t guid, std::int64_t fullAddress, const TMessage& answer)>;

    explicit TRebuildRss(TRSSFORM* sendHandle = nullptr);
    ~TRebuildRss() override;

    // Next value of the process-wide command counter: 1 up to 2147483646, then 1 again.
    static std::int32_t IncGenCounter();
    // Tests start the counter at a chosen value.
    static void SetGenCounterForTest(std::int32_t value);

    // Bridge callbacks (main thread), set by the manager.
    TBridgeAddress FOnNewDevice;
    TBridgeAddress FOnLostDevice;
    TBridgeAddress FOnFalseDevice;
    TBridgeEvent FOnNewEvent;
    TBridgeAnswer FOnAnswer;
    TBridgeAddress FOnFastSearchProgress;

    // IRebuildRSS
    TRebuildRss& AsRebuildRSS() override { return *this; }
    int getComport() const override { return getComPort(); }
    void setComport(int value) override { SetComPort(value); }
    bool getWork() const override { return GetWork(); }
    void setWork(bool value) override { SetWork(value); }
    bool CheckBusyPort() override { return TRSSession::CheckBusyPort(); }
    bool mIsInvalidHandleValue() override { return !IsPortOpen(); }
    void ClosePort() override { SetWork(false); }
    void ReopenPort() override { TRSSession::ReopenPort(); }
    int getLoopInterface() const override { return GetLoopInterface(); }
    void setLoopInterface(int value) override { SetLoopInterface(value); }
    bool getCodeSession() const override { return GetCodeSession(); }
    void setCodeSession(bool value) override { SetCodeSession(value); }
    bool GetNoAcknowledge() const override { return TRSSession::GetNoAcknowledge(); }
    void setNoAcknowledge(bool value) override { TRSSession::setNoAcknowledge(value); }
    int GetPKUAccess() const override { return FPKUAccess.load(); }
    void setPKUAccess(int value) override { FPKUAccess = value; }
    int getPortBaud() const override { return GetPortBaud(); }
    void SetPortBaud(int baud) override { TRSSession::SetPortBaud(baud); }
    void setSpeedRSS(int baud) override;
    int getStopBits() const override { return GetSettings().StopBits; }
    void setStopBits(int value) override;
    int getSecIsSilence() const override { return GetSettings().SecIsSilence; }
    void setSecIsSilence(int value) override;
    bool getIsOneWriteFile() const override { return GetSettings().IsOneWriteFile; }
    void setIsOneWriteFile(bool value) override;
    bool getfSearchLostDevices() const override { return GetSearchLostDevices(); }
    void setfSearchLostDevices(bool value) override { SetSearchLostDevices(value); }
    bool getLogCommand() const override { return GetSettings().LogCommand; }
    void setLogCommand(bool value) override;
    bool getLogLoop() const override { return GetSettings().LogLoop; }
    void setLogLoop(bool value) override;
    int getOldTimeMin() const override { return GetSettings().OldTimeMin; }
    void setOldTimeMin(int value) override;
    bool getNoTime() const override { return GetSettings().NoTime; }
    void setNoTime(bool value) override;
    bool getNoTranslateWalk() const override { return GetSettings().NoTranslateWalk; }
    void setNoTranslateWalk(bool value) override;
    bool getSmartPI() const override { return GetSettings().SmartPI; }
    void setSmartPI(bool value) override;
    int getTimeConstant(ETimeConstant which) const override;
    void setTimeConstant(ETimeConstant which, int value) override;
    void setNotReloadParams(bool value) override { TRSSession::setNotReloadParams(value); }
    std::uint16_t GetDeviceTypes(int addr) const override { return GetDeviceType(addr); }
    void setDeviceTypes(int addr, std::uint16_t type) override { SetDeviceType(addr, type); }
    std::uint32_t GetDeviceVersions(int addr) const override {
        return TRSSession::GetDeviceVersions(addr);
    }
    void setDeviceVersions(int addr, std::uint32_t version) override {
        SetDeviceVersions(addr, version);
    }
    bool GetDeviceInLoader(int addr) const override { return TRSSession::GetDeviceInLoader(addr); }
    std::uint8_t getDevices(int addr) const override { return TRSSession::getDevices(addr); }
    void setDevices(int addr, std::uint8_t weight) override {
        TRSSession::setDevices(addr, weight);
    }
    bool getPostLostDevice(int addr) const override { return TRSSession::getPostLostDevice(addr); }
    void setPostLostDevice(int addr, bool lost) override {
        TRSSession::setPostLostDevice(addr, lost);
    }
    TDeviceListForReading& getDeviceListForReading() override {
        return TRSSession::getDeviceListForReading();
    }
    void AssignTime(int addr) override { TRSSession::AssignTime(addr); }
    void AssignCryptKey(int addr) override { TRSSession::AssignCryptKey(addr); }
    void SearchDevices(bool backGround, int addr) override {
        TRSSession::SearchDevices(backGround, addr);
    }
    void ClearLoopDevices(int addr) override { TRSSession::ClearLoopDevices(addr); }
    void RunRebuild() override { Rebuild(); }
    bool GetFastSearch() const override { return TRSSession::GetFastSearch(); }
    void SetFastSearch(bool value) override { TRSSession::SetFastSearch(value); }
    std::int32_t mCommandRSS(void* sender, std::uintptr_t postHandle, std::uint32_t msg,
                             const TStringBytes& command, std::int32_t fast,
                             const TCommPackSender* pkuData, std::int64_t fullAddress,
                             std::int32_t lParam, std::uint8_t countRequest, void* data) override;
    std::uint64_t getPollCount() const override { return GetCounters().StatSes; }
    std::uint64_t getBadPollCount() const override { return GetCounters().StatBadSes; }

    // Offers keys to every present device that has none (when CodeSession is on).
    void OfferKeys() { TRSSession::AssignCryptKey(0); }

protected:
    void OnDeviceFound(std::uint8_t addr) override;
    void OnDeviceLost(std::uint8_t addr) override;
    void OnFalseDevice(std::uint8_t addr) override;

private:
    void Connect();

    std::atomic<int> FPKUAccess{3};
    static std::atomic<std::int32_t> FGenCounter;
};
