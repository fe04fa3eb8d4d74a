#pragma once
// The simulated network hub as plain data: its identity, operator, ports, lines, the devices
// on them (each a simulated device as on a serial line, with the hub's id for it), what it
// does on a schedule and how badly it behaves. Loaded from the "hub" section of a scenario
// (SimHubScenarioJson.h) or built from a plain line scenario.

#include "SimScenario.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TSimHubInfo {
    std::string FHardwareType = "KT80-HUB";
    std::string FHardwareVersion = "2.0";
    std::string FSerialNumber = "80-000001";
    std::string FSoftwareVersion = "3.1.0";
    std::int64_t FBuildDate = 1700000000; // Unix seconds, sent as decimal text
    bool FRecovery = false;
};

struct TSimHubTiming {
    int FAckPause = 5;
    int FBroadcastPause = 20;
    int FRequestCommand = 50;
    int FRequestEvent = 30;
    int FSessionPause = 10;
};

struct TSimHubLineOptions {
    bool FEnableLogging = false;
    bool FEnableCrypto = false;
    bool FEnableRelay = false;
    int FNoAnswerCountAllow = 3;
};

struct TSimHubPort {
    int FId = 1;
    std::string FType = "RS485";
    bool FActive = true;
};

struct TSimHubLine {
    int FId = 1;
    int FPort = -1; // the port it runs on; -1 = none
    std::string FProtocol = "Velta";
    bool FActive = true;
    int FBaudRate = 9600;
    TSimHubTiming FTiming;
    TSimHubLineOptions FOptions;
};

// A device the hub knows: on line FLine at FDevice.FAddress, or behind the console at
// address FMaster on that line.
struct TSimHubDevice {
    std::uint32_t FDeviceId = 1;
    int FLine = 1;
    int FMaster = -1;
    bool FActive = true; // present when the hub starts
    // Saved in the hub's configuration: listed with its stored type and version even while
    // it does not answer.
    bool FStoreInDB = true;
    TSimDevice FDevice;
};

// A control command (the language of the hub's control channel) run at AT seconds after
// the start, then every EVERY seconds, COUNT times (0 = without end).
struct TSimHubScheduled {
    double FAtSec = 0;
    double FEverySec = 0;
    int FCount = 0;
    std::string FCommand;
};

struct TSimHubFaults {
    bool FRefuseLogin = false;   // every login is refused as a wrong password
    bool FIgnorePings = false;   // "RPC.ping" stays unanswered
    int FDropAfter = 0;          // close a connection after it sent this many messages; 0 = never
    bool FSplitFrames = false;   // every message goes out in two WebSocket frames
    bool FMergeMessages = false; // messages going out together share one frame
    // A good login is answered with its "user" nested this many arrays deep; 0 = never.
    int FDeepLogin = 0;
    std::map<std::uint32_t, int> FRawErrors; // device id -> error code of its raw commands
};

struct TSimHub {
    std::string FName;
    TSimHubInfo FInfo;
    std::string FLogin = "admin";
    std::string FPassword = "admin";
    bool FPlainToken = false; // the login answers a bare token string instead of an object
    // The device list gives the stored devices that are not active before the others, as a
    // hub that lists its saved configuration before what it found on its lines.
    bool FStoredFirst = false;
    TSimHubTiming FDefaultTiming;
    TSimHubLineOptions FDefaultOptions;
    std::vector<TSimHubPort> FPorts;
    std::vector<TSimHubLine> FLines;
    std::vector<TSimHubDevice> FDevices;
    std::vector<TSimHubScheduled> FSchedule;
    TSimHubFaults FFaults;
    std::uint32_t FSeed = 1; // salts and tokens

    const TSimHubDevice* FindDevice(std::uint32_t id) const;
};

// The scenario's devices on `lines` lines (ids 1..lines, each on its own port): on line L
// device id = (L - 1) * 1000 + address; a console's own device sits at its address and its
// hooked devices behind it, with ids from (L - 1) * 1000 + 128.
TSimHub SimHubFromLine(const TSimScenario& scenario, int lines = 1);
