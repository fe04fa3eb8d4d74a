#include "hub/HubTrafficLog.h"

#include "common/LogFile.h"
#include "hub/HubConfigJson.h"
#include "hub/HubJsonDepth.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace {

constexpr const char* LoginMethod = "Auth.Session.login";
constexpr const char* RestoreMethod = "Auth.Session.restore";
constexpr const char* PingMethod = "RPC.ping";

// Characters a host name (DNS name, IPv4 address, bracketed IPv6) may hold in a file name.
bool PlainHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == ':' || c == '[' || c == ']';
}

} // namespace

THubTrafficLog::THubTrafficLog(std::string_view host, std::uint16_t port, const TLogWriter* writer)
    : FFileName(FileNameFor(host, port)),
      FWriter(writer != nullptr ? writer : &TLogFile::Writer()) {}

std::string THubTrafficLog::FileNameFor(std::string_view host, std::uint16_t port) {
    std::string name = "hub_";
    for (const char c : host) {
        name += PlainHostChar(c) ? c : '_';
    }
    name += '_';
    name += std::to_string(port);
    name += ".log";
    return name;
}

std::string THubTrafficLog::TimeStamp(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return text;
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

std::optional<std::string> THubTrafficLog::MaskAnswer(std::string_view message) {
    if (FTokenAnswerIds.empty()) {
        return std::nullopt;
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
        return std::nullopt;
    }
    // The id as the transport reads it: 3, 3.0 and 3e0 answer request 3.
    const auto id = HubJsonInt(answer, "id");
    if (!id || FTokenAnswerIds.erase(*id) == 0) {
        return std::nullopt;
    }
    const auto result = answer.find("result");
    if (result == answer.end()) {
        return std::nullopt;
    }
    // The token is the result itself or its "token" field.
    const THubJson* token = &*result;
    if (result->is_object() && result->contains("token")) {
        token = &*result->find("token");
    }
    if (!token->is_string()) {
        return std::nullopt;
    }
    const std::string value = token->get<std::string>();
    FTokens.insert(value);
    // The text is masked where it stands; a token written in a form of its own (escapes
    // where none are needed) is not found there, and then nothing of the answer is logged.
    std::optional<std::string> masked = MaskKnownTokens(message);
    if (!value.empty() && !masked) {
        return "***" + ending;
    }
    return masked;
}

std::optional<std::string> THubTrafficLog::MaskKnownTokens(std::string_view text) const {
    std::optional<std::string> masked;
    for (const std::string& token : FTokens) {
        if (token.empty()) {
            continue;
        }
        // The token as it stands in JSON text as well (escaped), without its quotes.
        const std::string escaped = nlohmann::json(token).dump();
        for (const std::string& form : {token, escaped.substr(1, escaped.size() - 2)}) {
            const std::string_view current = masked ? std::string_view(*masked) : text;
            if (current.find(form) == std::string_view::npos) {
                continue;
            }
            if (!masked) {
                masked.emplace(text); // copied only when something is masked
            }
            for (std::size_t at = masked->find(form); at != std::string::npos;
                 at = masked->find(form, at + 3)) {
                masked->replace(at, form.size(), "***");
            }
        }
    }
    return masked;
}

void THubTrafficLog::Write(std::string_view text) const {
    FWriter->RsessSaveToFile(FFileName, TimeStamp(std::chrono::system_clock::now()), text);
}

bool THubTrafficLog::HoldPing(std::string_view request, const std::string& entry) {
    if (request.size() > MaxPingAnswer || request.find(PingMethod) == std::string_view::npos) {
        return false;
    }
    const THubJson parsed = ParseHubJsonOrDiscarded(request);
    const auto id = parsed.is_object() ? HubJsonInt(parsed, "id") : std::nullopt;
    const auto method = parsed.is_object() ? parsed.find("method") : parsed.end();
    if (!id || method == parsed.end() || *method != PingMethod) {
        return false;
    }
    if (FPings.size() >= MaxHeldPings) {
        FWriter->RsessSaveToFile(FFileName, FPings.front().Entry);
        FPings.pop_front();
    }
    FPings.push_back({*id, entry});
    return true;
}

bool THubTrafficLog::SettlesPing(std::string_view message) {
    if (FPings.empty() || message.size() > MaxPingAnswer) {
        return false;
    }
    const THubJson answer = ParseHubJsonOrDiscarded(message);
    const auto id = answer.is_object() ? HubJsonInt(answer, "id") : std::nullopt;
    if (!id) {
        return false;
    }
    const auto held = std::find_if(FPings.begin(), FPings.end(),
                                   [&](const THeldPing& ping) { return ping.Id == *id; });
    if (held == FPings.end()) {
        return false;
    }
    const std::string entry = std::move(held->Entry);
    FPings.erase(held);
    if (answer.contains("result") && !answer.contains("error")) {
        return true;
    }
    FWriter->RsessSaveToFile(FFileName, entry);
    return false;
}

void THubTrafficLog::PingsUnanswered() {
    for (const THeldPing& ping : FPings) {
        FWriter->RsessSaveToFile(FFileName, ping.Entry);
        Write("(no answer to the ping, id " + std::to_string(ping.Id) + ")");
    }
    FPings.clear();
}

void THubTrafficLog::Received(std::string_view message) {
    if (SettlesPing(message)) {
        return;
    }
    // A long message (a device list) is written as it came, without copies of its own,
    // unless something in it is masked.
    const std::optional<std::string> answer = MaskAnswer(message);
    const std::string_view text = answer ? std::string_view(*answer) : message;
    const std::optional<std::string> masked = MaskKnownTokens(text);
    Write(masked ? std::string_view(*masked) : text);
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
    const std::string secretsMasked = MaskSecrets(request);
    const std::optional<std::string> masked = MaskKnownTokens(secretsMasked);
    std::string entry = TimeStamp(std::chrono::system_clock::now());
    entry += masked ? *masked : secretsMasked;
    if (HoldPing(request, entry)) {
        return;
    }
    FWriter->RsessSaveToFile(FFileName, entry);
}
