#pragma once
// The settings of one port as a value: how the port reaches its line (transport) and the
// values its port property gives the session. The owner of the port reads them from
// wherever the user keeps them and hands them over; the engine itself reads no store.

#include "line/EthernetVelta.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum TObmenType { ObmenComPort = 0, ObmenEthernet = 1, ObmenXMLRPC = 2 };
enum TInterfacePI { piSTANDARTPI, pii7520, piKT50END_TO_END };
enum TLoopInterface { loopStandart, loopPKU, loopNone };

// A line the core server owns (ObmenXMLRPC): where the core is, where it calls us back,
// and which device this port talks to.
struct TRemoteLineConfig {
    std::string CoreHost;
    int CorePort = 0;
    // The callback server listens here only. Empty: the local address of the connection
    // to the core, which is where the core sees us and calls back.
    std::string CallbackHost;
    int CallbackPort = 0; // 0: any free port, told to the core
    // The device of the port, reached by the normal packet form (it answers as address 1).
    // Empty: the retranslator form, which reaches every device of the line by its address.
    std::string MAC;
    // Told what the user should know about the exchange (a callback that the core seems
    // not to reach); runs on the session's worker thread. May be unset.
    std::function<void(const std::string& text)> Notice;
};

// What the transport of a core-server line needs from its session.
struct TRemoteTransportArgs {
    int Port = 0;
    TRemoteLineConfig Config;
    // The session key of an address (its low byte scrambles the requests).
    std::function<std::uint16_t(std::uint8_t address)> KeyOf;
};

class TCommVeltaAbstract;
// Makes the transport of a core-server line. The XML-RPC transport lives in a library of
// its own; the owner of the port that links it hands its maker over with the settings.
using TRemoteTransportMaker =
    std::function<std::unique_ptr<TCommVeltaAbstract>(const TRemoteTransportArgs& args)>;

// How a port reaches its line.
struct TLineTransportSettings {
    // ObmenXMLRPC without a maker falls back to the serial port.
    TObmenType WorkType = ObmenComPort;
    // Serial device of the port; empty: /dev/ttyS<n-1>.
    std::string DevicePath;
    // ETHWAITTIME and the converters, for ObmenEthernet.
    TEthernetConfig Ethernet;
    // For ObmenXMLRPC.
    TRemoteLineConfig Remote;
    TRemoteTransportMaker MakeRemote;
};

// The values of one port, each at its default when the user keeps none.
struct TLineSettings {
    TInterfacePI InterfacePI = piSTANDARTPI;
    TLoopInterface LoopInterface = loopStandart;
    int CmdIntervalTimeout = 0;
    int CmdTimeoutConstant = 600; // 0 or less: 600
    int CmdTimeoutMultiplier = 0;
    int IntervalTimeout = 0;
    int TimeoutConstant = 30; // 0 or less: 30
    int TimeoutMultiplier = 0;
    int TailInUs = 400;
    int StartTimeout = 4; // below 4: 4
    bool NoTime = false;
    int StopBits = 0;
    int ConfirmationTimeOut = 2;
    int PauseFromSession = 5;
    int TotalWriteConstant = 1000;    // 0 or less: 100
    int CmdTotalWriteConstant = 1000; // 0 or less: 1000
    int PauseTotalCommand = 0;
    int PortBaud = 9600;
    int SecLostDevice = 0;
    bool IsOneWriteFile = false;
    bool SearchLostDevices = true;
    bool LogCommand = false;
    bool LogLoop = false;
    bool NotTranslateAccess = false;
    bool CodeSession = true;
    std::optional<int> OldTimeMin; // nothing: the session's own; at least 2

    TLineTransportSettings Transport;
};
