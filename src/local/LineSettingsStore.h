#pragma once
// Where the line settings live between runs: the registry store. The global key
// SOFTWARE\KORDO\VELTA\RS (WORKTYPE and the global session settings) and one key per port,
// SOFTWARE\KORDO\VELTA\RS\PORT<n> (the port's values, WORKTYPE, DEVICE, ETHWAITTIME and the
// ETHERNETIP subkey with its *IPETHERNET* converter entries), and the core server's
// endpoints for a line the core owns. The engine takes these as
// values; this is the one place that reads and writes them.

#include "line/LineSettings.h"
#include "line/RSSessionSettings.h"

#include <functional>
#include <optional>
#include <string>

class TRegistryStore;

// SOFTWARE\KORDO\VELTA\RS\PORT<n>.
std::string PortRegistryKey(int port);

namespace LineSettingsStore {

inline constexpr const char* RSKey = "SOFTWARE\\KORDO\\VELTA\\RS";

// "ObmenXMLRPC" under the RS key selects the core-server line; otherwise "ObmenEthernet"
// under the port's key selects the converter; anything else (nothing included) the serial
// port.
TObmenType ReadWorkType(const TRegistryStore& store, int port);
// The port's DEVICE value; empty when there is none.
std::string ReadDevicePath(const TRegistryStore& store, int port);
// ETHWAITTIME and the converter entries of a port.
TEthernetConfig ReadEthernetConfig(const TRegistryStore& store, int port);
// The core-server line: XMLRPCHOST, XMLRPCPORT, XMLRPCCALLBACKHOST, XMLRPCCALLBACKPORT under
// the RS key and the port's XMLRPCMAC.
TRemoteLineConfig ReadRemoteLine(const TRegistryStore& store, int port);
TLineTransportSettings ReadTransport(const TRegistryStore& store, int port);

// Every value of the port, its transport included; creates the port's key when it is
// missing.
TLineSettings ReadLineSettings(TRegistryStore& store, int port);
// Writes back the values the user may change while the port runs: the timing values and
// SecLostDevice.
void WriteLineSettings(TRegistryStore& store, int port, const TLineSettings& settings);

// Reads the global session settings (for a session that no port property manages) over
// `settings`; false when the key does not exist (settings then stay as they are).
// StartTimeout and TailInUS are stored at their defaults when missing.
bool ReadGlobalSessionSettings(TRegistryStore& store, TRSSessionSettings& settings);

} // namespace LineSettingsStore

// Reads a port's settings when a line is opened and takes back what changed when its port
// goes away.
struct TLineSettingsSource {
    std::function<TLineSettings(int port)> Read;
    std::function<void(int port, const TLineSettings&)> WriteBack;
};

// The source over a registry store; the store must outlive it.
TLineSettingsSource RegistryLineSettings(TRegistryStore& store);
