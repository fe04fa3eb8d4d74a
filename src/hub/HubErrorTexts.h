#pragma once
// Texts of the hub's error answers and the classification of connection failures into
// the result codes the hub dialog shows.

#include "hub/HubQueryType.h"

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of a connection attempt (the connect test's result codes).
enum THubTryConnectResult : std::int32_t {
    htcrUnknown = 0,
    htcrOK = 1,
    htcrBadServer = 2,
    htcrBadRPC = 3,
    htcrBadLogin = 4,
    htcrBadSSL = 5,
    htcrBadDevice = 6,
    htcrBadProxy = 7,
    htcrSSLCertAsk = 8,
};

struct THTTPConnectionResult {
    // A connection error number (10061, 11001, 407 ...) or the index of a certificate in
    // the trusted-certificate list.
    std::uint32_t ErrorCode = 0;
    THubTryConnectResult ConnectionResult = htcrUnknown;
};

// The text of a hub error answer: the fixed text of a known code, else
// "Ошибка при запросе Id=<id> : <the hub's message>".
std::string HubErrorText(std::int32_t code, std::string_view message, TjqType queryType,
                         std::int32_t requestId);

// Classifies by the socket's error text, lower-cased: each matching rule overwrites the
// result, the last match wins; a text matching no rule leaves it as it was.
void ClassifyConnectionError(std::string_view errorText, THTTPConnectionResult& result);

// Qt's socket error kind (QAbstractSocket::SocketError as an integer) first: refused, host
// not found, unreachable, timed out, reset and proxy authentication give their codes
// (other kinds leave the result); then the text rules of ClassifyConnectionError.
void ClassifySocketError(int socketErrorKind, std::string_view errorText,
                         THTTPConnectionResult& result);

// The language key of a connection error code: "ERRCON_11001_<0|1>" (1 with a proxy in
// use) for 11001, "ERRCON_<code>" for every other code.
std::string ConnectionErrorKey(std::uint32_t errorCode, bool proxyEnabled);

// The built-in text of a connection error key, empty for an unknown key.
std::string ConnectionErrorDefaultText(std::string_view key);
