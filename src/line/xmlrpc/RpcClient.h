#pragma once
// The XML-RPC client of TfrRPC (private to its sources): plain HTTP to http://host:port/RPC2
// over the curl transport, one call at a time.

#include "line/xmlrpc/frRPC.h"

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/client.hpp>

struct TfrRPC::TReply {
    bool Ok = false;
    bool Threw = false; // the call itself failed (no error reply)
    std::string Error;
    xmlrpc_c::value Value;
    std::string Text; // the result as text (decimal for a number)
};

struct TfrRPC::TClient {
    // A call that finds no core gives up after this long.
    static constexpr unsigned CallTimeoutMs = 10000;

    TClient();
    // Takes the core's address; there is no connection to hold over HTTP.
    void Connect(const std::string& host, int port);
    // Runs one call; throws on a failed transport (an error reply is not an exception).
    void Run(xmlrpc_c::rpcPtr& rpc);

    std::unique_ptr<xmlrpc_c::clientXmlTransport_curl> Transport;
    std::unique_ptr<xmlrpc_c::client_xml> Client;
    std::unique_ptr<xmlrpc_c::carriageParm_curl0> Carriage;
};
