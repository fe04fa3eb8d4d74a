/*
 * Turns hub and connection failures into user texts. HubErrorText picks a language-module text for
 * a hub error code. The two classifiers map a socket error kind and its message to a result kind
 * and a numeric code. ConnectionErrorKey and ConnectionErrorDefaultText then turn that code into a
 * language key and a built-in fallback text.
 */
#include "hub/HubErrorTexts.h"

#include "support/LangDataModule.h"

#include <QAbstractSocket>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace {

std::string Lower(std::string_view text) {
    std::string result(text);
    // The unsigned char cast keeps tolower defined for bytes above 127, and lower-casing makes the
    // matches below case-insensitive.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

std::string HubErrorText(std::int32_t code, std::string_view message, TjqType queryType,
                         std::int32_t requestId) {
    const TLangDataModule& lang = TLangDataModule::GetInstance();
    // Code 2 has its own text, but only when it answers a token request.
    if (code == 2 && queryType == jqtAuToken) {
        return lang.GetTextOrDefault("hub_error_token");
    }
    std::string text = lang.GetTextOrDefault("hub_error_" + std::to_string(code));
    if (!text.empty()) {
        return text;
    }
    // Used when the per-code text is empty: for example, request 17 reads as the request text,
    // then "17 : ", then the hub's message.
    return lang.GetTextOrDefault("hub_error_request") + std::to_string(requestId) + " : " +
           std::string(message);
}

void ClassifyConnectionError(std::string_view errorText, THTTPConnectionResult& result) {
    const std::string text = Lower(errorText);
    const auto has = [&text](std::string_view part) {
        return text.find(part) != std::string::npos;
    };
    const auto set = [&result](THubTryConnectResult kind, std::uint32_t code) {
        result.ConnectionResult = kind;
        result.ErrorCode = code;
    };
    // The checks do not stop at a match, so the last matching one wins: text holding both "407
    // proxy" and "connection refused" ends as 10061. With no match the result stays as it was.
    if (has("407 proxy")) {
        set(htcrBadProxy, 407);
    }
    if (has("bad gateway")) {
        set(htcrBadServer, 502);
    }
    if (has("service unavailable")) {
        set(htcrBadServer, 503);
    }
    if (has("10053") || has("connect timed out")) {
        set(htcrBadServer, 10053);
    }
    if (has("10054") || has("connection reset by peer")) {
        set(htcrBadServer, 10054);
    }
    if (has("10061") || has("connection refused")) {
        set(htcrBadServer, 10061);
    }
    if (has("11001")) {
        set(htcrBadServer, 11001);
    }
    if (has("10051") || has("network is unreachable")) {
        set(htcrBadServer, 10051);
    }
}

void ClassifySocketError(int socketErrorKind, std::string_view errorText,
                         THTTPConnectionResult& result) {
    const auto set = [&result](THubTryConnectResult kind, std::uint32_t code) {
        result.ConnectionResult = kind;
        result.ErrorCode = code;
    };
    switch (static_cast<QAbstractSocket::SocketError>(socketErrorKind)) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        set(htcrBadServer, 10061);
        break;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        set(htcrBadServer, 11001);
        break;
    case QAbstractSocket::NetworkError:
        set(htcrBadServer, 10051);
        break;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        set(htcrBadServer, 10053);
        break;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        set(htcrBadServer, 10054);
        break;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        set(htcrBadProxy, 407);
        break;
    default:
        break;
    }
    // The message is checked after the kind, so a match in the text overrides the code set from
    // the socket error kind.
    ClassifyConnectionError(errorText, result);
}

std::string ConnectionErrorKey(std::uint32_t errorCode, bool proxyEnabled) {
    // Only 11001 depends on the proxy setting: the key ends in _1 with a proxy and _0 without. Any
    // other code becomes "ERRCON_" plus the number, for example 10061 gives ERRCON_10061.
    if (errorCode == 11001) {
        return proxyEnabled ? "ERRCON_11001_1" : "ERRCON_11001_0";
    }
    return "ERRCON_" + std::to_string(errorCode);
}

std::string ConnectionErrorDefaultText(std::string_view key) {
    static const std::map<std::string_view, std::string_view> texts = {
        {"ERRCON_10051", "#10051: Сеть отключена или недоступна!"},
        {"ERRCON_10053", "#10053: Время подключения истекло!"},
        {"ERRCON_10054", "#10054: Соединение было сброшено удаленным устройством!"},
        {"ERRCON_10061", "#10061: Соединение было отклонено удаленным устройством!"},
        {"ERRCON_11001_0", "#11001: Адрес устройства указан неверно!"},
        {"ERRCON_11001_1", "#11001: Адрес устройства или прокси-сервера указан неверно!"},
        {"ERRCON_502", "#502: Неправильный ответ от сервера!"},
        {"ERRCON_503", "#503: Сервис недоступен!"},
    };
    const auto it = texts.find(key);
    // A key with no built-in text gives an empty string.
    return it == texts.end() ? std::string() : std::string(it->second);
}
