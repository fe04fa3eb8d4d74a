#include "SimCore.h"

#include "SimCorePacket.h"
#include "line/Crc8.h"

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <xmlrpc-c/abyss.h>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/client.hpp>
#include <xmlrpc-c/registry.hpp>
#include <xmlrpc-c/server_abyss.hpp>

namespace {

struct TSubscriber {
    std::string Host; // where it called from
    int Port = 0;     // its callback port
    std::string Name;
    std::optional<std::uint16_t> LastNumber; // of its last packet
};

struct TCallback {
    std::chrono::steady_clock::time_point Due;
    std::string Host;
    int Port = 0;
    std::string Method;
    xmlrpc_c::paramList Params;
};

std::string PeerHost(const xmlrpc_c::callInfo* info) {
    const auto* abyss = dynamic_cast<const xmlrpc_c::callInfo_serverAbyss*>(info);
    void* channel = nullptr;
    if (abyss != nullptr)
        SessionGetChannelInfo(abyss->abyssSessionP, &channel);
    if (channel == nullptr)
        return "127.0.0.1";
    const sockaddr* peer = &static_cast<const abyss_unix_chaninfo*>(channel)->peerAddr;
    char text[INET6_ADDRSTRLEN] = "";
    if (peer->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, text,
                  sizeof text);
    else if (peer->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr, text,
                  sizeof text);
    return text;
}

xmlrpc_c::value Struct(const std::map<std::string, xmlrpc_c::value>& members) {
    return xmlrpc_c::value_struct(members);
}

} // namespace

struct TSimCore::TImpl {
    explicit TImpl(TSimCore& owner, std::uint32_t seed) : Owner(owner), Random(seed) {}

    // Every method of the service goes through one object that knows its name.
    class TMethod : public xmlrpc_c::method2 {
    public:
        TMethod(TImpl& impl, std::string name) : FImpl(impl), FName(std::move(name)) {}
        void execute(const xmlrpc_c::paramList& params, const xmlrpc_c::callInfo* info,
                     xmlrpc_c::value* result) override {
            *result = FImpl.Handle(FName, params, PeerHost(info));
        }

    private:
        TImpl& FImpl;
        std::string FName;
    };

    xmlrpc_c::value Handle(const std::string& name, const xmlrpc_c::paramList& params,
                           const std::string& peer);
    xmlrpc_c::value SendData(const xmlrpc_c::paramList& params);
    void CheckCert(const xmlrpc_c::paramList& params);
    void Queue(TCallback callback);
    void RunCallbacks();

    TSimCore& Owner;
    xmlrpc_c::registry Registry;
    std::unique_ptr<xmlrpc_c::serverAbyss> Server;
    std::thread ServerThread;
    int Socket = -1;

    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    std::map<std::string, TSubscriber> Subscribers; // by certificate
    int NextCert = 1;
    int NextLine = 2;
    std::map<std::string, std::string> MasterKeys;
    TSimCoreFaults Faults;
    std::mt19937 Random;
    TSimCoreCounters Counters;
    std::deque<TCallback> Callbacks;
    bool Stopping = false;
    std::thread CallbackThread;
};

std::string TSimCore::MacOf(int address) {
    char text[32];
    std::snprintf(text, sizeof text, "02:00:00:00:00:%02X", address & 0xFF);
    return text;
}

int TSimCore::AddressOf(const std::string& mac) {
    if (mac.size() != 17 || mac.compare(0, 15, "02:00:00:00:00:") != 0)
        return 0;
    const auto bytes = SimCorePacket::Bytes(mac.substr(15));
    return bytes ? (*bytes)[0] : 0;
}

void TSimCore::TImpl::CheckCert(const xmlrpc_c::paramList& params) {
    if (params.size() < 1 || params[0].type() != xmlrpc_c::value::TYPE_STRING)
        throw xmlrpc_c::fault("no subscriber", xmlrpc_c::fault::CODE_TYPE);
    std::lock_guard lock(Lock);
    if (Subscribers.count(params.getString(0)) == 0)
        throw xmlrpc_c::fault("unknown subscriber", xmlrpc_c::fault::CODE_REQUEST_REFUSED);
}

xmlrpc_c::value TSimCore::TImpl::Handle(const std::string& name, const xmlrpc_c::paramList& params,
                                        const std::string& peer) {
    if (name == "AddMessageSubscriber") {
        params.verifyEnd(4);
        TSubscriber s{peer, params.getInt(0, 1, 65535), params.getString(1)};
        std::lock_guard lock(Lock);
        const std::string cert = "velta-sim-" + std::to_string(NextCert++);
        Subscribers[cert] = s;
        ++Counters.Subscribed;
        Changed.notify_all();
        return xmlrpc_c::value_string(cert);
    }
    CheckCert(params);
    if (name == "SendData")
        return SendData(params);
    std::lock_guard lock(Lock);
    if (name == "DeleteMessageSubscriber") {
        Subscribers.erase(params.getString(0));
        ++Counters.Unsubscribed;
        Changed.notify_all();
        return xmlrpc_c::value_boolean(true);
    }
    if (name == "SendService") {
        ++Counters.ServicePackets;
        return xmlrpc_c::value_boolean(true);
    }
    if (name == "Connected") {
        const int address = AddressOf(params.getString(1));
        const auto present = Owner.FLine->Addresses();
        return xmlrpc_c::value_boolean(std::find(present.begin(), present.end(), address) !=
                                       present.end());
    }
    if (name == "Lines") {
        std::vector<xmlrpc_c::value> lines{Struct({{"ID", xmlrpc_c::value_int(1)},
                                                   {"Port", xmlrpc_c::value_int(1)},
                                                   {"Auto", xmlrpc_c::value_boolean(true)},
                                                   {"Subscriber", xmlrpc_c::value_string("")},
                                                   {"Type", xmlrpc_c::value_string("RS232")},
                                                   {"ComSpeed", xmlrpc_c::value_int(9600)}})};
        return xmlrpc_c::value_array(lines);
    }
    if (name == "Devices") {
        std::vector<xmlrpc_c::value> devices;
        for (int address : Owner.FLine->Addresses()) {
            devices.push_back(Struct({{"MAC", xmlrpc_c::value_string(MacOf(address))},
                                      {"Subscriber", xmlrpc_c::value_string("")},
                                      {"Version", xmlrpc_c::value_string("")},
                                      {"Host", xmlrpc_c::value_string("127.0.0.1")},
                                      {"Port", xmlrpc_c::value_int(address)}}));
        }
        return xmlrpc_c::value_array(devices);
    }
    if (name == "AddLine")
        return xmlrpc_c::value_int(NextLine++);
    if (name == "MasterKey") {
        const std::string mac = params.getString(1);
        if (params.size() >= 3) {
            MasterKeys[mac] = params.getString(2);
            return xmlrpc_c::value_boolean(true);
        }
        return xmlrpc_c::value_string(MasterKeys[mac]);
    }
    // DeleteLine, LineLock, LinePort, LineSpeed, DeviceLock, AddDevice,
    // ReleaseLinesAndDevices: taken as they come.
    return xmlrpc_c::value_boolean(true);
}

xmlrpc_c::value TSimCore::TImpl::SendData(const xmlrpc_c::paramList& params) {
    // Normal form: cert, MAC, data; retranslator form: cert, data.
    const bool withMac = params.size() >= 3;
    const std::string mac = withMac ? params.getString(1) : std::string();
    const std::string data = params.getString(withMac ? 2 : 1);
    const auto bytes = SimCorePacket::Bytes(data);
    const auto request = bytes ? SimCorePacket::ParseRequest(*bytes) : std::nullopt;
    if (!request)
        throw xmlrpc_c::fault("bad packet " + data, xmlrpc_c::fault::CODE_TYPE);
    const int address = request->Retranslator ? request->Address : AddressOf(mac);
    // The frame as it goes out on the line: address, L, key byte 0, body, checksum.
    std::vector<std::uint8_t> wire{static_cast<std::uint8_t>(address),
                                   static_cast<std::uint8_t>(request->Body.size() + 3), 0};
    wire.insert(wire.end(), request->Body.begin(), request->Body.end());
    wire.push_back(Crc8::Compute(wire));
    std::vector<std::uint8_t> payload;
    SimCorePacket::TRequest answerTo = *request;
    if (address != 0) {
        if (auto answer = Owner.FLine->HandleFrame(wire); answer && answer->size() >= 4) {
            payload.assign(answer->begin() + 2, answer->end() - 1);
            answerTo.Address = static_cast<std::uint8_t>((*answer)[0] & 0x7F);
        }
    } else {
        Owner.FLine->HandleFrame(wire);
    }
    TCallback callback;
    callback.Due = std::chrono::steady_clock::now();
    callback.Method = "OnData";
    bool cut = false;
    {
        std::lock_guard lock(Lock);
        ++Counters.Packets;
        TSubscriber& s = Subscribers[params.getString(0)];
        if (s.LastNumber == request->Number)
            ++Counters.ReusedNumbers;
        s.LastNumber = request->Number;
        callback.Host = s.Host;
        callback.Port = s.Port;
        std::uniform_real_distribution<double> share(0.0, 1.0);
        const double roll = share(Random);
        if (roll < Faults.NoAnswer) {
            ++Counters.NoAnswer;
            Changed.notify_all();
            return xmlrpc_c::value_boolean(true);
        }
        if (roll < Faults.NoAnswer + Faults.WrongNumber) {
            ++Counters.WrongNumber;
            answerTo.Number = static_cast<std::uint16_t>(answerTo.Number + 0x8000);
        } else if (roll < Faults.NoAnswer + Faults.WrongNumber + Faults.Delayed) {
            ++Counters.Delayed;
            callback.Due += std::chrono::milliseconds(Faults.DelayMs);
        } else if (roll < Faults.NoAnswer + Faults.WrongNumber + Faults.Delayed + Faults.Cut) {
            ++Counters.Cut;
            cut = true;
        }
    }
    const std::string answerMac = withMac ? mac : MacOf(answerTo.Address);
    callback.Params.add(xmlrpc_c::value_string(answerMac));
    std::vector<std::uint8_t> answer = SimCorePacket::Answer(answerTo, payload);
    if (cut)
        answer.pop_back(); // the length byte still counts the byte lost
    callback.Params.add(xmlrpc_c::value_string(SimCorePacket::Hex(answer)));
    Queue(std::move(callback));
    return xmlrpc_c::value_boolean(true);
}

void TSimCore::TImpl::Queue(TCallback callback) {
    std::lock_guard lock(Lock);
    // Kept in order of their due time; a delayed answer lets later ones pass.
    auto at = Callbacks.end();
    while (at != Callbacks.begin() && std::prev(at)->Due > callback.Due)
        --at;
    Callbacks.insert(at, std::move(callback));
    Changed.notify_all();
}

void TSimCore::TImpl::RunCallbacks() {
    xmlrpc_c::clientXmlTransport_curl transport(
        xmlrpc_c::clientXmlTransport_curl::constrOpt().timeout(5000));
    xmlrpc_c::client_xml client(&transport);
    std::unique_lock lock(Lock);
    for (;;) {
        if (Stopping)
            return;
        if (Callbacks.empty()) {
            Changed.wait(lock);
            continue;
        }
        if (Changed.wait_until(lock, Callbacks.front().Due) != std::cv_status::timeout &&
            std::chrono::steady_clock::now() < Callbacks.front().Due)
            continue;
        TCallback c = std::move(Callbacks.front());
        Callbacks.pop_front();
        lock.unlock();
        bool ok = true;
        try {
            xmlrpc_c::carriageParm_curl0 carriage("http://" + c.Host + ":" +
                                                  std::to_string(c.Port) + "/RPC2");
            xmlrpc_c::rpcPtr rpc(c.Method, c.Params);
            rpc->call(&client, &carriage);
            ok = rpc->isSuccessful();
        } catch (const std::exception&) {
            ok = false;
        }
        lock.lock();
        if (!ok)
            ++Counters.CallbackFailed;
        else if (c.Method == "OnData")
            ++Counters.Answered;
        else
            ++Counters.StateCalls;
        Changed.notify_all();
    }
}

TSimCore::TSimCore(const TSimScenario& scenario)
    : FImpl(std::make_unique<TImpl>(*this, scenario.FSeed)),
      FLine(std::make_unique<TSimLine>(scenario)) {}

TSimCore::~TSimCore() {
    Stop();
}

bool TSimCore::Start(const std::string& host, int port, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list)
        return fail("cannot resolve " + host);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool bound = bind(fd, list->ai_addr, list->ai_addrlen) == 0 && listen(fd, 16) == 0;
    freeaddrinfo(list);
    if (!bound) {
        const std::string reason = std::strerror(errno);
        close(fd);
        return fail("cannot listen on " + host + ":" + std::to_string(port) + ": " + reason);
    }
    sockaddr_in at{};
    socklen_t length = sizeof at;
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    FPort = ntohs(at.sin_port);
    FImpl->Socket = fd;
    for (const char* name :
         {"AddMessageSubscriber", "DeleteMessageSubscriber", "SendData", "SendService", "Connected",
          "Lines", "Devices", "AddLine", "DeleteLine", "LineLock", "LinePort", "LineSpeed",
          "DeviceLock", "MasterKey", "AddDevice", "ReleaseLinesAndDevices"})
        FImpl->Registry.addMethod(name, xmlrpc_c::methodPtr(new TImpl::TMethod(*FImpl, name)));
    FImpl->Server = std::make_unique<xmlrpc_c::serverAbyss>(xmlrpc_c::serverAbyss::constrOpt()
                                                                .registryP(&FImpl->Registry)
                                                                .socketFd(fd)
                                                                .serverOwnsSignals(false)
                                                                .expectSigchld(false));
    FImpl->Stopping = false;
    FImpl->CallbackThread = std::thread([impl = FImpl.get()] { impl->RunCallbacks(); });
    FImpl->ServerThread = std::thread([server = FImpl->Server.get()] {
        try {
            server->run();
        } catch (const std::exception&) {
        }
    });
    return true;
}

void TSimCore::Stop() {
    if (!FImpl->Server)
        return;
    FImpl->Server->terminate();
    if (FImpl->ServerThread.joinable())
        FImpl->ServerThread.join();
    {
        std::lock_guard lock(FImpl->Lock);
        FImpl->Stopping = true;
        FImpl->Changed.notify_all();
    }
    if (FImpl->CallbackThread.joinable())
        FImpl->CallbackThread.join();
    FImpl->Server.reset();
    close(FImpl->Socket);
    FImpl->Socket = -1;
}

std::string TSimCore::Endpoint() const {
    return "127.0.0.1:" + std::to_string(FPort);
}

void TSimCore::SetFaults(const TSimCoreFaults& faults) {
    std::lock_guard lock(FImpl->Lock);
    FImpl->Faults = faults;
}

TSimCoreCounters TSimCore::Counters() const {
    std::lock_guard lock(FImpl->Lock);
    return FImpl->Counters;
}

std::size_t TSimCore::Subscribers() const {
    std::lock_guard lock(FImpl->Lock);
    return FImpl->Subscribers.size();
}

bool TSimCore::WaitFor(const std::function<bool(const TSimCoreCounters&)>& done,
                       std::chrono::milliseconds timeout) const {
    std::unique_lock lock(FImpl->Lock);
    return FImpl->Changed.wait_for(lock, timeout, [&] { return done(FImpl->Counters); });
}

bool TSimCore::SendState(int state, int lineID, const std::vector<std::string>& texts) {
    std::vector<TSubscriber> to;
    {
        std::lock_guard lock(FImpl->Lock);
        for (const auto& [cert, s] : FImpl->Subscribers)
            to.push_back(s);
    }
    for (const TSubscriber& s : to) {
        TCallback c;
        c.Due = std::chrono::steady_clock::now();
        c.Host = s.Host;
        c.Port = s.Port;
        c.Method = "OnState";
        c.Params.add(xmlrpc_c::value_int(state));
        c.Params.add(xmlrpc_c::value_int(lineID));
        for (const std::string& t : texts)
            c.Params.add(xmlrpc_c::value_string(t));
        FImpl->Queue(std::move(c));
    }
    return !to.empty();
}
