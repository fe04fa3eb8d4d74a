/*
 * Carries calls to the core as XML-RPC over HTTP. The constructor sets up a curl transport with a
 * call timeout, and Connect fixes the /RPC2 address. Call then turns typed parameters into an
 * XML-RPC list, runs it through the client and folds the outcome into a TReply. Call relies on
 * Connect having run, because the carriage that Connect makes holds the address. The Threw flag of
 * the reply keeps a fault from the core apart from an exception on the way.
 */
#include "line/xmlrpc/RpcClient.h"

#include <type_traits>

TfrRPC::TClient::TClient()
    : Transport(std::make_unique<xmlrpc_c::clientXmlTransport_curl>(
          xmlrpc_c::clientXmlTransport_curl::constrOpt()
              .timeout(CallTimeoutMs)
              .no_ssl_verifypeer(false))),
      Client(std::make_unique<xmlrpc_c::client_xml>(Transport.get())) {}

void TfrRPC::TClient::Connect(const std::string& host, int port) {
    // Port 0 and anything above 65535 are refused before any address is built, so a missing core
    // address shows up here rather than as a failed call.
    if (host.empty() || port <= 0 || port > 65535) {
        throw std::runtime_error("no core address (" + host + ":" + std::to_string(port) + ")");
    }
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::string at = ipv6 ? "[" + host + "]" : host;
    Carriage = std::make_unique<xmlrpc_c::carriageParm_curl0>("http://" + at + ":" +
                                                              std::to_string(port) + "/RPC2");
}

void TfrRPC::TClient::Run(xmlrpc_c::rpcPtr& rpc) {
    rpc->call(Client.get(), Carriage.get());
}

namespace {

std::string TextOf(const xmlrpc_c::value& v) {
    switch (v.type()) {
    case xmlrpc_c::value::TYPE_STRING:
        return static_cast<std::string>(xmlrpc_c::value_string(v));
    case xmlrpc_c::value::TYPE_INT:
        return std::to_string(static_cast<int>(xmlrpc_c::value_int(v)));
    case xmlrpc_c::value::TYPE_I8:
        return std::to_string(static_cast<long long>(xmlrpc_c::value_i8(v)));
    case xmlrpc_c::value::TYPE_BOOLEAN:
        return static_cast<bool>(xmlrpc_c::value_boolean(v)) ? "True" : "False";
    default:
        return std::string();
    }
}

} // namespace

TfrRPC::TReply TfrRPC::Call(const std::string& method, const std::vector<TRpcParam>& params,
                            bool withCert) {
    TReply reply;
    // Without Connect there is no carriage and so no address to call; this counts as a failed
    // call, not as a fault.
    if (!FClient || !FClient->Carriage) {
        reply.Threw = true;
        reply.Error = "no session";
        return reply;
    }
    try {
        xmlrpc_c::paramList list;
        // The certificate, when asked for, goes first, before all the given parameters.
        if (withCert) {
            list.add(xmlrpc_c::value_string(Cert()));
        }
        for (const TRpcParam& p : params) {
            std::visit(
                [&list](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        list.add(xmlrpc_c::value_boolean(v));
                    } else if constexpr (std::is_same_v<T, std::string>) {
                        list.add(xmlrpc_c::value_string(v));
                    } else {
                        // Every other parameter alternative is sent as a 32-bit XML-RPC int.
                        list.add(xmlrpc_c::value_int(static_cast<int>(v)));
                    }
                },
                p);
        }
        xmlrpc_c::rpcPtr rpc(method, list);
        FClient->Run(rpc);
        if (rpc->isSuccessful()) {
            reply.Ok = true;
            reply.Value = rpc->getResult();
            reply.Text = TextOf(reply.Value);
        } else {
            reply.Error = rpc->getFault().getDescription();
        }
    } catch (const std::exception& e) {
        reply.Threw = true;
        reply.Error = e.what();
    }
    return reply;
}
