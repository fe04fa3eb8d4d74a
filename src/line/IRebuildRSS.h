#pragma once
// IRebuildRSS: what the local data source and the port properties use of a managed line
// session. Grows by adding operations; the session class implements them.

#include "common/StringBytes.h"
#include "line/LoopMessage.h"

#include <cstdint>

class TRebuildRss;
class TDeviceListForReading;

// The thirteen timing values of a port (TTimeConstantPortProperty).
enum ETimeConstant {
    tcCmdIntervalTimeout,
    tcCmdTimeoutConstant,
    tcCmdTimeoutMultiplier,
    tcIntervalTimeout,
    tcTimeoutConstant,
    tcTimeoutMultiplier,
    tcConfirmationConstant,
    tcTailInUs,
    tcStartTimeout,
    tcPauseFromSession,
    tcTotalWriteConstant,
    tcCmdTotalWriteConstant,
    tcPauseTotalCommand,
};

class IRebuildRSS {
public:
    virtual ~IRebuildRSS() = default;

    virtual TRebuildRss& AsRebuildRSS() = 0;

    // Identity and run state.
    virtual int getComport() const = 0;
    virtual void setComport(int value) = 0;
    virtual bool getWork() const = 0;
    virtual void setWork(bool value) = 0;
    virtual bool CheckBusyPort() = 0;
    virtual bool mIsInvalidHandleValue() = 0;
    virtual void ClosePort() = 0;
    // Reopens the port with the current settings (after its speed or mode changed).
    virtual void ReopenPort() = 0;

    // Line mode, keys, acknowledgement.
    virtual int getLoopInterface() const = 0;
    virtual void setLoopInterface(int value) = 0;
    virtual bool getCodeSession() const = 0;
    virtual void setCodeSession(bool value) = 0;
    virtual bool GetNoAcknowledge() const = 0;
    virtual void setNoAcknowledge(bool value) = 0;
    virtual int GetPKUAccess() const = 0;
    virtual void setPKUAccess(int value) = 0;

    // Port and behaviour settings.
    virtual int getPortBaud() const = 0;
    virtual void SetPortBaud(int baud) = 0;
    virtual void setSpeedRSS(int baud) = 0;
    virtual int getStopBits() const = 0;
    virtual void setStopBits(int value) = 0;
    virtual int getSecIsSilence() const = 0;
    virtual void setSecIsSilence(int value) = 0;
    virtual bool getIsOneWriteFile() const = 0;
    virtual void setIsOneWriteFile(bool value) = 0;
    virtual bool getfSearchLostDevices() const = 0;
    virtual void setfSearchLostDevices(bool value) = 0;
    virtual bool getLogCommand() const = 0;
    virtual void setLogCommand(bool value) = 0;
    virtual bool getLogLoop() const = 0;
    virtual void setLogLoop(bool value) = 0;
    virtual int getOldTimeMin() const = 0;
    virtual void setOldTimeMin(int value) = 0;
    virtual bool getNoTime() const = 0;
    virtual void setNoTime(bool value) = 0;
    virtual bool getNoTranslateWalk() const = 0;
    virtual void setNoTranslateWalk(bool value) = 0;
    virtual bool getSmartPI() const = 0;
    virtual void setSmartPI(bool value) = 0;
    virtual int getTimeConstant(ETimeConstant which) const = 0;
    virtual void setTimeConstant(ETimeConstant which, int value) = 0;
    virtual void setNotReloadParams(bool value) = 0;

    // Device table.
    virtual std::uint16_t GetDeviceTypes(int addr) const = 0;
    virtual void setDeviceTypes(int addr, std::uint16_t type) = 0;
    virtual std::uint32_t GetDeviceVersions(int addr) const = 0;
    virtual void setDeviceVersions(int addr, std::uint32_t version) = 0;
    virtual bool GetDeviceInLoader(int addr) const = 0;
    virtual std::uint8_t getDevices(int addr) const = 0;
    virtual void setDevices(int addr, std::uint8_t weight) = 0;
    virtual bool getPostLostDevice(int addr) const = 0;
    virtual void setPostLostDevice(int addr, bool lost) = 0;
    virtual TDeviceListForReading& getDeviceListForReading() = 0;

    // Keys, clocks, search.
    virtual void AssignTime(int addr) = 0;
    virtual void AssignCryptKey(int addr) = 0;
    virtual void SearchDevices(bool backGround, int addr) = 0;
    virtual void ClearLoopDevices(int addr) = 0;
    virtual void RunRebuild() = 0;
    virtual bool GetFastSearch() const = 0;
    virtual void SetFastSearch(bool value) = 0;

    // Commands: the number comes from the process-wide counter; -1 = not queued.
    virtual std::int32_t mCommandRSS(void* sender, std::uintptr_t postHandle, std::uint32_t msg,
                                     const TStringBytes& command, std::int32_t fast,
                                     const TCommPackSender* pkuData, std::int64_t fullAddress,
                                     std::int32_t lParam, std::uint8_t countRequest,
                                     void* data) = 0;
    // Poll counters for the rate shown per second.
    virtual std::uint64_t getPollCount() const = 0;
    virtual std::uint64_t getBadPollCount() const = 0;
};
