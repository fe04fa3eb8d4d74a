/*
 * Maps each query type to the name of the hub method it calls, through a table indexed by the
 * type's ordinal. Transport error kinds and connection states have an empty name. HubMethodName
 * also gives an empty view for any ordinal outside the table, so callers test for empty to know
 * that a type sends nothing.
 */
#include "hub/HubQueryType.h"

#include <array>

namespace {

// Entry n belongs to the type with ordinal n, 72 entries for 0 to jqtLast, so the order here must
// follow the enumeration; inserting a name shifts every later type onto the wrong method. Ten
// ordinals have no method: 0, the error kinds 52 to 55, 57 to 60, and the connect failure 62.
constexpr std::array<std::string_view, jqtLast + 1> MethodNames = {
    "",                                    // 0 jtqUndefined
    "Adapter.Device.getList",              // 1
    "Adapter.Line.getList",                // 2
    "Adapter.Port.getList",                // 3
    "Adapter.Device.sendCommand",          // 4
    "Adapter.Line.change",                 // 5
    "Adapter.Line.remove",                 // 6
    "Adapter.Port.Serial.change",          // 7
    "Adapter.Device.changeRsAddress",      // 8
    "Adapter.Device.save",                 // 9
    "Adapter.Line.addDevice",              // 10
    "Adapter.Device.addDevice",            // 11
    "Adapter.Device.remove",               // 12
    "Adapter.Line.getTiming",              // 13
    "Adapter.Line.setTiming",              // 14
    "NetworkConfig.getWiFiNetworks",       // 15
    "NetworkConfig.getHostname",           // 16
    "NetworkConfig.getNtp",                // 17
    "NetworkConfig.setHostname",           // 18
    "NetworkConfig.setNtp",                // 19
    "NetworkConfig.getConnectionList",     // 20
    "NetworkConfig.getConnectionInfo",     // 21
    "NetworkConfig.setConnection",         // 22
    "Auth.Session.start",                  // 23
    "Auth.Session.login",                  // 24
    "Auth.Session.restore",                // 25
    "Auth.User.list",                      // 26
    "Auth.User.add",                       // 27
    "Auth.User.remove",                    // 28
    "Auth.User.change",                    // 29
    "Config.Params.getCurrent",            // 30
    "Config.Params.getSetup",              // 31
    "Config.Params.setArray",              // 32
    "Config.Params.setStructure",          // 33
    "Config.Params.apply",                 // 34
    "Config.Validators.get",               // 35
    "Log.allocateLog",                     // 36
    "Log.getData",                         // 37
    "CertManager.Certificate.make",        // 38
    "CertManager.Certificate.initRead",    // 39
    "CertManager.Certificate.read",        // 40
    "CertManager.Request.make",            // 41
    "CertManager.Request.initRead",        // 42
    "CertManager.Request.read",            // 43
    "CertManager.Certificate.initWrite",   // 44
    "CertManager.Certificate.write",       // 45
    "CertManager.Certificate.apply",       // 46
    "CertManager.Certificate.cancelWrite", // 47
    "CertManager.Certificate.cancelRead",  // 48
    "Updater.Firmware.initWrite",          // 49
    "Updater.Firmware.write",              // 50
    "Updater.Firmware.cancelWrite",        // 51
    "",                                    // 52 jqtWSError
    "",                                    // 53 jqtWSExcept
    "",                                    // 54 jqtVerifyPeer
    "",                                    // 55 jqtError
    "DeviceInfo.get",                      // 56
    "",                                    // 57 jqtEthernet
    "",                                    // 58 jqtWiFi
    "",                                    // 59 jqtAEthernet
    "",                                    // 60 jqtAWiFi
    "RPC.ping",                            // 61
    "",                                    // 62 jqtConnect
    "Adapter.Line.getDefaultTiming",       // 63
    "Adapter.Line.getDefaultOptions",      // 64
    "Adapter.Device.lock",                 // 65
    "Adapter.Device.unlock",               // 66
    "Adapter.Device.getLockCounter",       // 67
    "Adapter.Device.lockIfNoChange",       // 68
    "NetworkConfig.getCurrentTime",        // 69
    "NetworkConfig.getListTimeZones",      // 70
    "NetworkConfig.setCurrentTime",        // 71
};

} // namespace

// A type cast from a received number, such as one carried by an error event, can lie outside the
// enumeration.
std::string_view HubMethodName(TjqType type) {
    const auto index = static_cast<std::int32_t>(type);
    // The range test comes before indexing: -1 or 72 give an empty name, 61 gives "RPC.ping", and
    // 56 gives "DeviceInfo.get".
    if (index < 0 || index > jqtLast) {
        return {};
    }
    // The views point into string literals, so the returned name stays valid for the whole run.
    return MethodNames[static_cast<std::size_t>(index)];
}
