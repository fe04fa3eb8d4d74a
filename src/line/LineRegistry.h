#pragma once
// The line engine's registry values that choose and configure a port's transport:
// SOFTWARE\KORDO\VELTA\RS (WORKTYPE) and its PORT<n> subkeys (WORKTYPE, DEVICE,
// ETHWAITTIME and the ETHERNETIP subkey with its *IPETHERNET* converter entries).

#include "line/CommVeltaAbstract.h"
#include "line/EthernetVelta.h"

#include <memory>
#include <string>

class TRegistryStore;

enum TObmenType { ObmenComPort = 0, ObmenEthernet = 1, ObmenXMLRPC = 2 };

namespace LineRegistry {

inline constexpr const char* RSKey = "SOFTWARE\\KORDO\\VELTA\\RS";

// SOFTWARE\KORDO\VELTA\RS\PORT<n>.
std::string PortKey(int portNumber);

// "ObmenXMLRPC" under the RS key selects the core-server line; otherwise "ObmenEthernet"
// under the port's key selects the converter; anything else (nothing included) the serial
// port.
TObmenType ReadWorkType(const TRegistryStore& store, int portNumber);

// The port's DEVICE value, else /dev/ttyS<n-1>.
std::string SerialDevicePath(const TRegistryStore& store, int portNumber);

// ETHWAITTIME and the converter entries of a port.
TEthernetConfig ReadEthernetConfig(const TRegistryStore& store, int portNumber);
// Reads the store each time the converter transport is opened. The store must outlive it.
TEthernetConfigSource EthernetConfigSource(const TRegistryStore& store);

// The serial or converter transport for a work type; nothing for the core-server line,
// which has its own transport.
std::unique_ptr<TCommVeltaAbstract> CreateTransport(TObmenType type, int portNumber,
                                                    const TRegistryStore& store);

} // namespace LineRegistry
