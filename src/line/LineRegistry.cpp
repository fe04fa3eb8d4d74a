#include "line/LineRegistry.h"

#include "common/Registry.h"
#include "line/ComVelta.h"

namespace LineRegistry {

std::string PortKey(int portNumber) {
    return std::string(RSKey) + "\\PORT" + std::to_string(portNumber);
}

TObmenType ReadWorkType(const TRegistryStore& store, int portNumber) {
    if (store.ReadString(RSKey, "WORKTYPE").value_or("") == "ObmenXMLRPC") {
        return ObmenXMLRPC;
    }
    if (store.ReadString(PortKey(portNumber), "WORKTYPE").value_or("") == "ObmenEthernet") {
        return ObmenEthernet;
    }
    return ObmenComPort;
}

std::string SerialDevicePath(const TRegistryStore& store, int portNumber) {
    std::string path = store.ReadString(PortKey(portNumber), "DEVICE").value_or("");
    return path.empty() ? TComVelta::DefaultDevicePath(portNumber) : path;
}

TEthernetConfig ReadEthernetConfig(const TRegistryStore& store, int portNumber) {
    TEthernetConfig config;
    const std::string key = PortKey(portNumber);
    config.WaitTime = store.ReadInteger(key, "ETHWAITTIME");
    const std::string ipKey = key + "\\ETHERNETIP";
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& name : store.ValueNames(ipKey)) {
        values.emplace_back(name, store.ReadString(ipKey, name).value_or(""));
    }
    config.Converters = SelectConverterValues(values);
    return config;
}

TEthernetConfigSource EthernetConfigSource(const TRegistryStore& store) {
    return [&store](int portNumber) { return ReadEthernetConfig(store, portNumber); };
}

std::unique_ptr<TCommVeltaAbstract> CreateTransport(TObmenType type, int portNumber,
                                                    const TRegistryStore& store) {
    switch (type) {
    case ObmenComPort:
        return std::make_unique<TComVelta>(portNumber, SerialDevicePath(store, portNumber));
    case ObmenEthernet:
        return std::make_unique<TEthernetVelta>(portNumber, EthernetConfigSource(store));
    default:
        return nullptr;
    }
}

} // namespace LineRegistry
