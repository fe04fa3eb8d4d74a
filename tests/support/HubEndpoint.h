#pragma once
// Where a test's data source finds velta-sim's hub: on loopback at its port, logged in as
// admin.

#include "hub/HubConnecOptions.h"

#include <cstdint>
#include <string>

inline THubConnecOptions LoopbackHubEndpoint(int port, const std::string& password) {
    THubConnecOptions endpoint;
    endpoint.FHost = "127.0.0.1";
    endpoint.FPort = static_cast<std::uint16_t>(port);
    endpoint.FUsername = "admin";
    endpoint.FPassword = password;
    return endpoint;
}
