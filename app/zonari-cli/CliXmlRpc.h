#pragma once
// The core-server line of zonari-cli: --xmlrpc HOST:PORT [--mac MAC] [--callback HOST:PORT].

#include <cstddef>
#include <string>
#include <vector>

struct TCliXmlRpc {
    bool Given = false; // --xmlrpc
    std::string CoreHost;
    int CorePort = 0;
    std::string MAC;          // empty: every device of the line by its address
    std::string CallbackHost; // --callback; empty: the local address toward the core
    int CallbackPort = 0;     // 0: any free port
    bool CallbackGiven = false;
    bool MacGiven = false;
};

enum ECliXmlRpcParse { XR_NotMine, XR_Taken, XR_Bad };

// Takes args[i] (and its value, advancing i) when it is one of the three options.
ECliXmlRpcParse ParseXmlRpcOption(const std::vector<std::string>& args, std::size_t& i,
                                  TCliXmlRpc& out, std::string& error);
// The options that belong to --xmlrpc given without it; empty when all is well.
std::string CheckXmlRpcOptions(const TCliXmlRpc& options);
