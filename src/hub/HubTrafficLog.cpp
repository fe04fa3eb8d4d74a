#include "hub/HubTrafficLog.h"

#include "common/LogFile.h"
#include "hub/HubConfigJson.h"
#include "hub/HubJsonDepth.h"

#include <nlohmann/json.hpp>

namespace {

constexpr const char* LoginMethod = "Auth.Session.login";
constexpr const char* RestoreMethod = "Auth.Session.restore";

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
    if (requestText.find(LoginMethod) == std::string_view::npos &&
        requestText.find(RestoreMethod) == std::string_view::npos) {
        return std::string(requestText);
    }
    auto request = ParseHubJsonOrDiscarded<nlohmann::ordered_json>(requestText);
    if (!request.is_object()) {
        // Not one JSON value: nothing of it can be told apart, so none of it is logged.
        return "***";
    }
    const auto method = request.find("method");
    if (method == request.end() || !method->is_string() ||
        (*method != LoginMethod && *method != RestoreMethod)) {
        return std::string(requestText);
    }
    // A login keeps its user name; a restore has nothing but the token.
    const std::size_t firstSecret = *method == LoginMethod ? 1 : 0;
    const auto params = request.find("params");
    if (params != request.end() && params->is_array()) {
        for (std::size_t i = firstSecret; i < params->size(); ++i) {
            (*params)[i] = "***";
        }
    }
    return request.dump();
}

std::string THubTrafficLog::MaskAnswer(std::string_view message) {
    if (FTokenAnswerIds.empty()) {
        return std::string(message);
    }
    // The line feed the hub ended the message with stays, as for every other message.
    const std::size_t end = message.find_last_not_of("\r\n");
    const std::string ending(end == std::string_view::npos ? message : message.substr(end + 1));
    if (JsonNestingDepth(message) > HubJsonMaxDepth) {
        // Nothing of it can be told apart, a token included (the transport never hands
        // on such a message).
        return "***" + ending;
    }
    const THubJson answer = ParseHubJsonOrDiscarded(message);
    if (!answer.is_object()) {
        return std::string(message);
    }
    // The id as the transport reads it: 3, 3.0 and 3e0 answer request 3.
    const auto id = HubJsonInt(answer, "id");
    if (!id || FTokenAnswerIds.erase(*id) == 0) {
        return std::string(message);
    }
    const auto result = answer.find("result");
    if (result == answer.end()) {
        return std::string(message);
    }
    // The token is the result itself or its "token" field.
    const THubJson* token = &*result;
    if (result->is_object() && result->contains("token")) {
        token = &*result->find("token");
    }
    if (!token->is_string()) {
        return std::string(message);
    }
    const std::string value = token->get<std::string>();
    FTokens.insert(value);
    // The text is masked where it stands; a token written in a form of its own (escapes
    // where none are needed) is not found there, and then nothing of the answer is logged.
    std::string masked = MaskKnownTokens(std::string(message));
    if (!value.empty() && masked == message) {
        return "***" + ending;
    }
    return masked;
}

std::string THubTrafficLog::MaskKnownTokens(std::string text) const {
    for (const std::string& token : FTokens) {
        if (token.empty()) {
            continue;
        }
        // The token as it stands in JSON text as well (escaped), without its quotes.
        const std::string escaped = nlohmann::json(token).dump();
        for (const std::string& form : {token, escaped.substr(1, escaped.size() - 2)}) {
            for (std::size_t at = text.find(form); at != std::string::npos;
                 at = text.find(form, at + 3)) {
                text.replace(at, form.size(), "***");
            }
        }
    }
    return text;
}

void THubTrafficLog::Received(std::string_view message) {
    FWriter->RsessSaveToFile(FFileName, MaskKnownTokens(MaskAnswer(message)));
}

void THubTrafficLog::Sent(std::string_view request) {
    if (request.find(LoginMethod) != std::string_view::npos ||
        request.find(RestoreMethod) != std::string_view::npos) {
        const THubJson parsed = ParseHubJsonOrDiscarded(request);
        const auto id = parsed.is_object() ? HubJsonInt(parsed, "id") : std::nullopt;
        if (id && parsed.contains("method") &&
            (parsed["method"] == LoginMethod || parsed["method"] == RestoreMethod)) {
            FTokenAnswerIds.insert(*id);
        }
    }
    FWriter->RsessSaveToFile(FFileName, MaskKnownTokens(MaskSecrets(request)));
}
