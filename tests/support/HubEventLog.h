/*
 * Installs a lambda on each of the transport's callback fields at construction, each appending one
 * formatted line to Lines; Has then searches that log by prefix. The transport must not fire
 * callbacks after the log is destroyed, since every lambda captures this.
 */
#pragma once
// Records every callback of a hub transport as one line of text, in order, so a test
// compares the whole sequence of what the owner heard.

#include "hub/HubTransport.h"

#include <string>
#include <vector>

struct THubEventLog {
    std::vector<std::string> Lines;

    // Assigning the fields replaces whatever handlers the transport held before, so a log created
    // later takes over from an earlier one.
    explicit THubEventLog(THubTransport& t) {
        t.FOnErrorEvent = [this](THubTransport*, TjqType type, const std::string& msg) {
            // The type goes through std::to_string as its number, so a line reads like "error 2
            // lost link".
            Lines.push_back("error " + std::to_string(type) + " " + msg);
        };
        t.FOnTransErrorEvent = [this](THubTransport*, TjqType type, const std::string& msg,
                                      std::int32_t id) {
            Lines.push_back("transerror " + std::to_string(type) + " " + std::to_string(id) + " " +
                            msg);
        };
        t.FOnConnectEvent = [this](THubTransport*, bool connected) {
            Lines.push_back(connected ? "connected" : "disconnected");
        };
        t.FOnJsonAnswer = [this](THubTransport*, std::int32_t id, const nlohmann::json* json) {
            // A null answer logs "none", so a test can tell an answer without JSON from one
            // holding JSON null, which dumps as "null".
            Lines.push_back("answer " + std::to_string(id) + " " + (json ? json->dump() : "none"));
        };
        t.FOnNotificationAnswer = [this](THubTransport*, const std::string& name,
                                         const nlohmann::json& json) {
            Lines.push_back("notification " + name + " " + json.dump());
        };
        t.FOnJsonRPCError = [this](THubTransport*, std::int32_t id, const nlohmann::json* json) {
            Lines.push_back("rpcerror " + std::to_string(id) + " " +
                            (json ? json->dump() : "none"));
        };
        t.FOnTimeOutEvent = [this](THubTransport*, std::int32_t id, TjqType type) {
            Lines.push_back("timeout " + std::to_string(id) + " " + std::to_string(type));
        };
        t.FOnReadyEvent = [this](THubTransport*, bool connected, const std::string& serial) {
            Lines.push_back(std::string("ready ") + (connected ? "1" : "0") + " " + serial);
        };
        // Records only whether an entry was passed, not its content.
        t.FCheckAnswer = [this](TjqType type, std::int32_t id, const THubCommType* entry,
                                const nlohmann::json& result) {
            Lines.push_back("check " + std::to_string(type) + " " + std::to_string(id) + " " +
                            (entry ? "entry" : "noentry") + " " + result.dump());
        };
        t.FCheckEvent = [this](const std::string& name, const nlohmann::json& params) {
            Lines.push_back("event " + name + " " + params.dump());
        };
    }

    bool Has(const std::string& prefix) const {
        for (const auto& line : Lines) {
            // rfind from position 0 matches only at the start, so Has("answer 5") also matches
            // "answer 52 ...".
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
};
