#include "hub/HubTrafficLog.h"

#include "common/LogFile.h"

#include <nlohmann/json.hpp>

namespace {

// Characters a host name (DNS name, IPv4 address, bracketed IPv6) may hold in a file name.
bool PlainHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':' || c == '[' || c == ']';
}

} // namespace

THubTrafficLog::THubTrafficLog(std::string_view host, const TLogWriter* writer)
    : FFileName(FileNameFor(host)), FWriter(writer != nullptr ? writer : &TLogFile::Writer()) {}

std::string THubTrafficLog::FileNameFor(std::string_view host) {
    std::string name = "hub_";
    for (const char c : host) {
        name += PlainHostChar(c) ? c : '_';
    }
    name += ".log";
    return name;
}

std::string THubTrafficLog::MaskSecrets(std::string_view requestText) {
    if (requestText.find("Auth.Session.login") == std::string_view::npos) {
        return std::string(requestText);
    }
    nlohmann::ordered_json request =
        nlohmann::ordered_json::parse(requestText, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object()) {
        // Not one JSON value: nothing of it can be told apart, so none of it is logged.
        return "***";
    }
    const auto method = request.find("method");
    if (method == request.end() || !method->is_string() || *method != "Auth.Session.login") {
        return std::string(requestText);
    }
    const auto params = request.find("params");
    if (params != request.end() && params->is_array()) {
        for (std::size_t i = 1; i < params->size(); ++i) {
            (*params)[i] = "***";
        }
    }
    return request.dump();
}

void THubTrafficLog::Received(std::string_view message) const {
    FWriter->RsessSaveToFile(FFileName, message);
}

void THubTrafficLog::Sent(std::string_view request) const {
    FWriter->RsessSaveToFile(FFileName, MaskSecrets(request));
}
