#pragma once
// Port properties of the multi-port manager: per port the session binding, the work switch,
// the line mode, the periodic time and key refresh, and the timing values. The owner of the
// port gives the property its settings as a value and takes back what changed when the
// property goes away.

#include "line/IRebuildRSS.h"
#include "line/LineSettings.h"
#include "line/rssess.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TLoopPriority {
    lpCritPriority,
    lpHighestPriority,
    lpHighPriority,
    lpNormalPriority,
    lpLowPriority,
    lpLowestPriority,
    lpLoopStoppedPriority
};

using TPortChangeEvent = std::function<void(int port)>;

class TTimeConstantPortProperty {
public:
    // Takes the session off the global settings and gives it the managed defaults.
    explicit TTimeConstantPortProperty(IRebuildRSS* port);

    void SetPort(IRebuildRSS* port) { FComPort = port; }
    int Get(ETimeConstant which) const;
    // Writes the session's value, reads it back and reports the change.
    void Set(ETimeConstant which, int value);

    TPortChangeEvent OnChange;

private:
    IRebuildRSS* FComPort;
    int FValues[tcPauseTotalCommand + 1] = {};
};

class TComPortProperty {
public:
    explicit TComPortProperty(IRebuildRSS* port);
    // Hands the settings in force to OnWriteBack (when bound to a session).
    ~TComPortProperty();
    TComPortProperty(const TComPortProperty&) = delete;
    TComPortProperty& operator=(const TComPortProperty&) = delete;

    IRebuildRSS* Port() const { return FComPort; }
    void SetPort(IRebuildRSS* port);
    int Number() const;
    void SetNumber(int value);
    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool FastSearch() const { return FFastSearch; }
    void SetFastSearch(bool value);
    TLoopPriority PriorityPort() const { return FPriorityPort; }
    void SetPriorityPort(TLoopPriority value) { FPriorityPort = value; }
    TInterfacePI InterfacePI() const { return FInterfacePI; }
    void SetInterfacePI(int value);
    TLoopInterface LoopInterface() const { return FLoopInterface; }
    void SetLoopInterface(TLoopInterface value);
    bool CodeSession() const { return FCodeSession; }
    void SetCodeSession(bool value);
    int MinTimeRecodeSession() const { return FMinTimeRecodeSession; }
    void SetMinTimeRecodeSession(int minutes) { FMinTimeRecodeSession = minutes; }
    int PropIndex() const { return FPropIndex; }
    void SetPropIndex(int value) { FPropIndex = value; }
    TStateSearchDevices StateSearchLostDev() const;
    TTimeConstantPortProperty& TimePortProperty() { return *FTimePortProperty; }

    // Gives the session and this property the port's values and its transport.
    void ApplySettings(const TLineSettings& settings);
    // The values given, with those the user may change while the port runs (the timing
    // values, SecLostDevice) as the session has them now.
    TLineSettings Settings() const;
    void ClosePort();
    // Counts the timer interval towards the periodic refresh; true when it is due.
    bool CountRecodeTime(int ms);

    TPortChangeEvent OnChange;
    // Takes the settings in force when the property goes away.
    std::function<void(int port, const TLineSettings&)> OnWriteBack;
    int NowTimeCodeSession = 0; // milliseconds counted towards the refresh
    // Stored, not interpreted by the engine.
    int FProtokolType = 0;
    int FPortType = 0;
    int FAdaptorAddress = 0;
    std::string FIPAddress;

private:
    void Changed();

    IRebuildRSS* FComPort;
    bool FActive = false;
    bool FFastSearch = false;
    TLoopPriority FPriorityPort = lpNormalPriority;
    TInterfacePI FInterfacePI = piSTANDARTPI;
    TLoopInterface FLoopInterface = loopStandart;
    bool FCodeSession = true;
    int FMinTimeRecodeSession = 120;
    int FPropIndex = -1;
    TLineSettings FSettings;
    std::unique_ptr<TTimeConstantPortProperty> FTimePortProperty;
};

class TCollectComPorts {
public:
    // Creates the property with the default settings and gives it the next index.
    TComPortProperty* Add(IRebuildRSS* port);
    void Delete(int index);
    void DeletePort(int portNumber);
    TComPortProperty* GetComPortProperty(int portNumber) const;
    TComPortProperty* GetItem(int index) const;
    int GetMax() const;
    int Count() const { return static_cast<int>(collPorts.size()); }
    void Clear();

    std::function<void()> FNotifyUpdateEvent;

private:
    std::vector<std::unique_ptr<TComPortProperty>> collPorts;
};
