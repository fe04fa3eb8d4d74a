/*
 * Runs an XML-RPC server that only answers one peer, the core. Start resolves the core's addresses
 * and the callback host, binds and listens on its own socket, registers the methods OnData and
 * OnState, and runs the Abyss server on a separate thread. Every call is first checked against the
 * allowed addresses. A refused caller is counted and its address kept; an accepted call has its
 * parameters turned into items and handed, with the method name, to the handler. Stop ends the
 * server, joins the thread and closes the socket. Start calls Stop first, so one server runs per
 * object.
 */
#include "line/xmlrpc/RpcCallbackServer.h"

#include "line/xmlrpc/RpcAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <xmlrpc-c/abyss.h>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/registry.hpp>
#include <xmlrpc-c/server_abyss.hpp>

namespace {

// The addresses a host name stands for (numeric forms and names alike).
std::vector<sockaddr_storage> Resolve(const std::string& host) {
    std::vector<sockaddr_storage> out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // A name that does not resolve gives an empty list, which Start reports as an error.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) {
        return out;
    }
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        sockaddr_storage s{};
        std::memcpy(&s, a->ai_addr, a->ai_addrlen);
        out.push_back(s);
    }
    freeaddrinfo(list);
    return out;
}

bool IsLoopback(const sockaddr_storage& a) {
    return a.ss_family == AF_INET &&
           (ntohl(reinterpret_cast<const sockaddr_in*>(&a)->sin_addr.s_addr) >> 24) == 127;
}

bool SameHost(const sockaddr* peer, const sockaddr_storage& allowed) {
    if (peer->sa_family != allowed.ss_family) {
        return false;
    }
    if (peer->sa_family == AF_INET) {
        return reinterpret_cast<const sockaddr_in*>(peer)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(&allowed)->sin_addr.s_addr;
    }
    // The server keeps a peer's address in a plain sockaddr, too small for IPv6: only IPv4
    // callers can be told apart, so only they are heard.
    return false;
}

// Gives the text for the refusal record: dotted IPv4, or a fixed phrase for any other family,
// since only IPv4 text is formed.
std::string HostOf(const sockaddr* a) {
    char text[INET6_ADDRSTRLEN] = "";
    if (a->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    }
    return a->sa_family == AF_INET ? std::string(text) : std::string("an IPv6 address");
}

// Integers of both widths are widened to int64 and strings are kept. Any other XML-RPC type
// becomes an empty monostate item, so later parameters keep their positions.
TRpcItem ItemOf(const xmlrpc_c::value& v) {
    switch (v.type()) {
    case xmlrpc_c::value::TYPE_INT:
        return static_cast<std::int64_t>(xmlrpc_c::value_int(v));
    case xmlrpc_c::value::TYPE_I8:
        return static_cast<std::int64_t>(xmlrpc_c::value_i8(v));
    case xmlrpc_c::value::TYPE_STRING:
        return static_cast<std::string>(xmlrpc_c::value_string(v));
    default:
        return std::monostate{};
    }
}

} // namespace

struct TRpcCallbackServer::TImpl {
    // One method object per name; each checks the caller before handing the items on.
    class TMethod : public xmlrpc_c::method2 {
    public:
        TMethod(TRpcCallbackServer& owner, std::string name) : FOwner(owner), FName(name) {}
        void execute(const xmlrpc_c::paramList& params, const xmlrpc_c::callInfo* info,
                     xmlrpc_c::value* result) override {
            // The caller check comes before anything else; on refusal the fault goes back to the
            // caller and the handler never runs. The address string is written under FRefusedLock,
            // and the counter is raised after the lock is released.
            if (std::string from; !FOwner.FImpl->FromCore(info, from)) {
                {
                    std::lock_guard lock(FOwner.FRefusedLock);
                    FOwner.FLastRefused = from;
                }
                ++FOwner.FRefused;
                throw xmlrpc_c::fault("caller not allowed", xmlrpc_c::fault::CODE_REQUEST_REFUSED);
            }
            std::vector<TRpcItem> items;
            for (std::size_t i = 0; i < params.size(); ++i) {
                items.push_back(ItemOf(params[i]));
            }
            // Without a handler the call still succeeds and returns true.
            if (FOwner.FHandler) {
                FOwner.FHandler(FName, items);
            }
            *result = xmlrpc_c::value_boolean(true);
        }

    private:
        TRpcCallbackServer& FOwner;
        std::string FName;
    };

    // `from`: the caller's address, when the server tells it.
    bool FromCore(const xmlrpc_c::callInfo* info, std::string& from) const {
        // Only Abyss call info carries the session whose channel holds the peer; any other kind of
        // call info is refused.
        const auto* abyss = dynamic_cast<const xmlrpc_c::callInfo_serverAbyss*>(info);
        if (abyss == nullptr) {
            return false;
        }
        void* channel = nullptr;
        SessionGetChannelInfo(abyss->abyssSessionP, &channel);
        if (channel == nullptr) {
            return false;
        }
        // The channel info is read as the Unix channel's record, whose peerAddr is the address
        // SameHost compares.
        const auto* peer = static_cast<const abyss_unix_chaninfo*>(channel);
        from = HostOf(&peer->peerAddr);
        for (const sockaddr_storage& a : Allowed) {
            if (SameHost(&peer->peerAddr, a)) {
                return true;
            }
        }
        return false;
    }

    xmlrpc_c::registry Registry;
    std::unique_ptr<xmlrpc_c::serverAbyss> Server;
    std::thread Thread;
    std::vector<sockaddr_storage> Allowed;
    int Socket = -1;
};

TRpcCallbackServer::TRpcCallbackServer(THandler handler) : FHandler(std::move(handler)) {}

TRpcCallbackServer::~TRpcCallbackServer() {
    Stop();
}

bool TRpcCallbackServer::IsRunning() const {
    return FImpl != nullptr;
}

bool TRpcCallbackServer::Start(const std::string& host, int port, const std::string& peerHost,
                               std::string& error) {
    // The new state stays in a local until the socket listens, so every early return leaves FImpl
    // empty and IsRunning false.
    Stop();
    auto impl = std::make_unique<TImpl>();
    impl->Allowed = Resolve(peerHost);
    if (impl->Allowed.empty()) {
        error = "cannot resolve the core's host " + peerHost;
        return false;
    }
    const std::vector<sockaddr_storage> at = Resolve(host);
    if (at.empty()) {
        error = "cannot resolve the callback host " + host;
        return false;
    }
    // A core on a loopback address is on this machine, and its calls to us leave from the
    // address the system picks toward the callback host (127.0.0.1 for a core listening
    // on 127.0.0.2), which we can ask the system for just the same.
    if (std::any_of(impl->Allowed.begin(), impl->Allowed.end(), IsLoopback)) {
        // Errors from LocalAddressToward are ignored: an empty result resolves to nothing and adds
        // no address. Port 0 is passed as 1 because the lookup needs a service number.
        std::string unused;
        for (const sockaddr_storage& a :
             Resolve(RpcAddress::LocalAddressToward(host, port == 0 ? 1 : port, unused))) {
            impl->Allowed.push_back(a);
        }
    }
    // Only the first resolved address of the callback host is bound.
    sockaddr_storage address = at.front();
    socklen_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (address.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(static_cast<uint16_t>(port));
    } else {
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(static_cast<uint16_t>(port));
    }
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a restart bind the port again while old connections linger in TIME_WAIT.
    // The listen backlog is 16.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        error =
            "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    // The bound port is read back, so with port 0 FPort holds the port the system chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    FPort =
        ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    impl->Socket = fd;
    // FImpl is set before the server runs because each method reaches FromCore through
    // FOwner.FImpl.
    FImpl = std::move(impl);
    try {
        for (const char* name : {"OnData", "OnState"}) {
            FImpl->Registry.addMethod(name, xmlrpc_c::methodPtr(new TImpl::TMethod(*this, name)));
        }
        // The server takes the socket that is already listening and leaves signal handling and
        // SIGCHLD to the rest of the program.
        FImpl->Server = std::make_unique<xmlrpc_c::serverAbyss>(xmlrpc_c::serverAbyss::constrOpt()
                                                                    .registryP(&FImpl->Registry)
                                                                    .socketFd(fd)
                                                                    .serverOwnsSignals(false)
                                                                    .expectSigchld(false));
    } catch (const std::exception& e) {
        error = std::string("callback server: ") + e.what();
        // The socket is closed here because FImpl is reset next, so Stop will not close it.
        close(fd);
        FImpl.reset();
        return false;
    }
    // The thread keeps only the raw server pointer; the server lives until Stop has joined the
    // thread.
    FImpl->Thread = std::thread([server = FImpl->Server.get()] {
        try {
            server->run();
        } catch (const std::exception&) {
            // The server stopped; Stop() still joins and frees it.
        }
    });
    return true;
}

void TRpcCallbackServer::Stop() {
    if (!FImpl) {
        return;
    }
    // terminate makes run() return on the server thread so join can finish. The server is freed
    // before its socket is closed.
    FImpl->Server->terminate();
    if (FImpl->Thread.joinable()) {
        FImpl->Thread.join();
    }
    FImpl->Server.reset();
    close(FImpl->Socket);
    FImpl.reset();
}
