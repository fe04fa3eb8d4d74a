#pragma once
// The callback server on which the core calls OnData and OnState: plain XML-RPC over HTTP
// at /RPC2, listening on one address (never every interface) and answering only calls
// that come from the core's own address (for a core on a loopback address also from the
// address its calls to us leave from); anybody else gets a fault and is not heard.

#include "line/xmlrpc/RpcState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TRpcCallbackServer {
public:
    // Runs on the server's connection thread.
    using THandler =
        std::function<void(const std::string& method, const std::vector<TRpcItem>& items)>;

    explicit TRpcCallbackServer(THandler handler);
    ~TRpcCallbackServer();
    TRpcCallbackServer(const TRpcCallbackServer&) = delete;
    TRpcCallbackServer& operator=(const TRpcCallbackServer&) = delete;

    // Listens on host:port (port 0: any free one) and accepts calls from peerHost only.
    bool Start(const std::string& host, int port, const std::string& peerHost, std::string& error);
    void Stop();
    bool IsRunning() const;
    // The port listened on.
    int Port() const { return FPort; }
    // Calls refused because they came from another address.
    std::uint64_t Refused() const { return FRefused.load(); }
    // The address of the last caller refused; empty when none was.
    std::string LastRefused() const {
        std::lock_guard lock(FRefusedLock);
        return FLastRefused;
    }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    THandler FHandler;
    int FPort = 0;
    std::atomic<std::uint64_t> FRefused{0};
    mutable std::mutex FRefusedLock;
    std::string FLastRefused;
};
