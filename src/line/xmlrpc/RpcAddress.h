#pragma once
// Addresses of the exchange with the core: where this machine stands as the core sees it.

#include <string>

namespace RpcAddress {

// The local address the system would use for a connection to host:port (numeric text),
// without sending anything; empty with the reason in `error` when there is no route.
std::string LocalAddressToward(const std::string& host, int port, std::string& error);

} // namespace RpcAddress
