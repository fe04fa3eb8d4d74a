// The hub's small text rules: escaping for the login, base64url and the password hash,
// error answer texts, connection error classification, endpoint options.
#include "hub/HubConnecOptions.h"
#include "hub/HubErrorTexts.h"
#include "hub/HubJsonText.h"
#include "hub/HubPassHash.h"
#include "hub/HubQueryType.h"
#include "support/DataPaths.h"
#include "support/LangDataModule.h"

#include <QAbstractSocket>
#include <algorithm>
#include <gtest/gtest.h>

// Backslash and quote each get a backslash in front, and the five control characters become
// two-character escapes. In the last case a backslash followed by a quote becomes four escaped
// characters.
TEST(HubJsonText, EscapeAndUnescapeFollowTheirOrder) {
    struct TCase {
        std::string Plain, Escaped;
    };
    const TCase cases[] = {
        {"abc", "abc"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {"\\\"", "\\\\\\\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonEscape(c.Plain), c.Escaped) << c.Plain;
    }
    // Unescaping is its own rule, not the inverse: stray backslashes are dropped, and
    // backslash-quote is undone before "\\".
    EXPECT_EQ(JsonUnescape("a\\/b"), "a/b");
    EXPECT_EQ(JsonUnescape("\\\"x\\\""), "\"x\"");
    EXPECT_EQ(JsonUnescape("\\n\\t"), "\n\t");
    // An escaped slash inside base64 text loses only its backslash, so the value comes back
    // usable.
    EXPECT_EQ(JsonUnescape("c2Fs\\/dA=="), "c2Fs/dA==");
    EXPECT_EQ(JsonUnescape("a\\\\x"), "ax");  // "\\" -> "\", then every backslash left goes
    EXPECT_EQ(JsonUnescape("a\\\\b"), "a\b"); // ... after "\b" became a backspace
}

// Three bytes make four characters with no padding, and 0xfb 0xff show '-' and '_' in place of '+'
// and '/'. Four bytes make eight characters ending in "==". Decode accepts the text with or
// without its padding.
TEST(HubPassHash, Base64UrlUsesTheSafeAlphabetWithPadding) {
    EXPECT_EQ(TIdEncoderWEB::Encode({0xfb, 0xff, 0x01}), "-_8B");
    EXPECT_EQ(TIdEncoderWEB::Encode({'s', 'a', 'l', 't'}), "c2FsdA==");
    EXPECT_EQ(TIdDecoderWEB::Decode("-_8B"), (std::vector<std::uint8_t>{0xfb, 0xff, 0x01}));
    EXPECT_EQ(TIdDecoderWEB::Decode("c2FsdA=="), (std::vector<std::uint8_t>{'s', 'a', 'l', 't'}));
    EXPECT_EQ(TIdDecoderWEB::Decode("c2FsdA"), (std::vector<std::uint8_t>{'s', 'a', 'l', 't'}));
}

TEST(HubPassHash, HashesSaltThenPasswordIn1251) {
    EXPECT_EQ(MakePassHash("пароль", "c2FsdA=="), "nJZgce0865njxDIDqsX7i6cmAjN4QWWaQVGpcwXh98U=");
    // An empty password still gives a 44-character hash, of the salt alone.
    const std::string empty = MakePassHash("", "c2FsdA==");
    EXPECT_EQ(empty, "Y0ea1poJCyWCd-yPum-ZQZov-ySJgVEGV8lEzNEUjpc=");
    // 44 base64 characters ending in a single '=' carry 32 bytes. The hash is written in the same
    // URL alphabet, so it can hold '-' and '_'.
    EXPECT_EQ(empty.size(), 44u);
}

// Kinds that have no method, and a value outside the enumeration such as 72, map to an empty
// string.
TEST(HubQueryType, MethodsOfTheQueriesThisProgramSends) {
    EXPECT_EQ(HubMethodName(jqtDevInfoGet), "DeviceInfo.get");
    EXPECT_EQ(HubMethodName(jqtAuStart), "Auth.Session.start");
    EXPECT_EQ(HubMethodName(jqtAuLogin), "Auth.Session.login");
    EXPECT_EQ(HubMethodName(jqtrawCmd), "Adapter.Device.sendCommand");
    EXPECT_EQ(HubMethodName(jqtPing), "RPC.ping");
    EXPECT_EQ(HubMethodName(jqtDefTimings), "Adapter.Line.getDefaultTiming");
    EXPECT_EQ(HubMethodName(jqtDefOptions), "Adapter.Line.getDefaultOptions");
    EXPECT_EQ(HubMethodName(jqtSetCurrTime), "NetworkConfig.setCurrentTime");
    EXPECT_EQ(HubMethodName(jqtWSError), "");
    EXPECT_EQ(HubMethodName(static_cast<TjqType>(72)), "");
}

TEST(HubErrorTexts, KnownCodesHaveFixedTextsOthersTheHubsMessage) {
    // Known codes use fixed texts and ignore the hub's message. For code 2 the text depends on the
    // kind of query. An unknown code gives a general text built from the request id and the hub's
    // message.
    EXPECT_EQ(HubErrorText(1104, "whatever", jqtrawCmd, 7),
              "Устройство не вернуло ответ или вернуло ответ неверной длины.");
    EXPECT_EQ(HubErrorText(2, "x", jqtAuLogin, 3), "Неверные значения аргументов");
    EXPECT_EQ(HubErrorText(2, "x", jqtAuToken, 3), "Некорректный токен авторизации");
    EXPECT_EQ(HubErrorText(4242, "Strange", jqtDevList, 12), "Ошибка при запросе Id=12 : Strange");
    EXPECT_EQ(HubErrorText(1222, "", jtqUndefined, 1),
              "Запись невозможна, конфигурация могла измениться.\r\nНеобходимо заново прочитать "
              "конфигурацию.");
}

// After a switch to English no error text of the hub is worded in Russian; a switch back
// gives the Russian texts again.
TEST(HubErrorTexts, FollowTheLanguage) {
    // Language 2 is loaded from the source tree's language data. The struct's destructor releases
    // the instance when the test ends, so later tests start without it.
    TLangDataModule::CreateInstance((SourceFolder() / "data" / "lang").string() + "/", 2);
    struct TBuiltInTexts {
        ~TBuiltInTexts() { TLangDataModule::ReleaseInstance(); }
    } builtInTexts;
    // In UTF-8 the Cyrillic letters begin with the lead bytes 0xD0 to 0xD3, so any such byte means
    // Russian wording got through.
    const auto cyrillic = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0xD0 && byte <= 0xD3;
        });
    };
    // Codes -1 through 1300 are checked, one by one, with the same message and id.
    for (std::int32_t code = -1; code <= 1300; ++code) {
        const std::string text = HubErrorText(code, "Strange", jqtDevList, 12);
        EXPECT_FALSE(cyrillic(text)) << code << ": " << text;
    }
    EXPECT_EQ(HubErrorText(1104, "whatever", jqtrawCmd, 7),
              "The device gave no answer or an answer of the wrong length.");
    EXPECT_EQ(HubErrorText(2, "x", jqtAuToken, 3), "Invalid authorisation token");
    EXPECT_EQ(HubErrorText(4242, "Strange", jqtDevList, 12), "Error in request Id=12 : Strange");
    // Switching to language 1 brings the Russian texts back without reloading.
    TLangDataModule::GetInstance().MainLangDispatcher().SetActiveLanguage(1);
    EXPECT_EQ(HubErrorText(2, "x", jqtAuLogin, 3), "Неверные значения аргументов");
    EXPECT_EQ(HubErrorText(4242, "Strange", jqtDevList, 12), "Ошибка при запросе Id=12 : Strange");
}

TEST(HubErrorTexts, ClassificationByTextLastMatchWins) {
    struct TCase {
        std::string Text;
        THubTryConnectResult Result;
        std::uint32_t Code;
    };
    const TCase cases[] = {
        {"HTTP/1.1 407 Proxy Authentication Required", htcrBadProxy, 407},
        {"502 Bad Gateway", htcrBadServer, 502},
        {"Service Unavailable", htcrBadServer, 503},
        {"Socket Error # 10053", htcrBadServer, 10053},
        {"connect timed out", htcrBadServer, 10053},
        {"Connection reset by peer", htcrBadServer, 10054},
        {"Connection refused", htcrBadServer, 10061},
        {"Socket Error # 11001 Host not found", htcrBadServer, 11001},
        {"Network is unreachable", htcrBadServer, 10051},
        // Two rows match: the later one counts.
        {"407 proxy ... connection refused", htcrBadServer, 10061},
    };
    // The rows are tried in order and the last match sets both the result and the code. "connect
    // timed out" maps to the same 10053 as the socket error text.
    for (const auto& c : cases) {
        THTTPConnectionResult result;
        ClassifyConnectionError(c.Text, result);
        EXPECT_EQ(result.ConnectionResult, c.Result) << c.Text;
        EXPECT_EQ(result.ErrorCode, c.Code) << c.Text;
    }
    // No row: the result stays as it was.
    THTTPConnectionResult kept{5, htcrSSLCertAsk};
    // When no row matches, the result keeps the values it had, here 5 and htcrSSLCertAsk.
    ClassifyConnectionError("handshake failed", kept);
    EXPECT_EQ(kept.ConnectionResult, htcrSSLCertAsk);
    EXPECT_EQ(kept.ErrorCode, 5u);
}

TEST(HubErrorTexts, QtSocketErrorKindsComeFirstThenText) {
    struct TCase {
        QAbstractSocket::SocketError Kind;
        std::string Text;
        THubTryConnectResult Result;
        std::uint32_t Code;
    };
    const TCase cases[] = {
        {QAbstractSocket::ConnectionRefusedError, "Connection refused", htcrBadServer, 10061},
        {QAbstractSocket::HostNotFoundError, "Host not found", htcrBadServer, 11001},
        {QAbstractSocket::NetworkError, "Network unreachable", htcrBadServer, 10051},
        {QAbstractSocket::SocketTimeoutError, "Socket operation timed out", htcrBadServer, 10053},
        {QAbstractSocket::RemoteHostClosedError, "The remote host closed the connection",
         htcrBadServer, 10054},
        {QAbstractSocket::ProxyAuthenticationRequiredError, "Proxy requires authentication",
         htcrBadProxy, 407},
        {QAbstractSocket::ProxyConnectionRefusedError, "Proxy denied connection", htcrBadServer,
         10061},
        {QAbstractSocket::ProxyNotFoundError, "Proxy not found", htcrBadServer, 11001},
        // An unlisted kind leaves the text rules to decide.
        {QAbstractSocket::ProxyProtocolError, "502 Bad Gateway", htcrBadServer, 502},
        {QAbstractSocket::SslHandshakeFailedError, "handshake failed", htcrUnknown, 0},
    };
    // The socket kind is checked first and the text only when the kind is not listed. The last
    // case shows that a fresh result stays htcrUnknown with code 0 when nothing matches.
    for (const auto& c : cases) {
        THTTPConnectionResult result;
        ClassifySocketError(c.Kind, c.Text, result);
        EXPECT_EQ(result.ConnectionResult, c.Result) << c.Text;
        EXPECT_EQ(result.ErrorCode, c.Code) << c.Text;
    }
}

TEST(HubErrorTexts, ConnectionErrorKeys) {
    // Only 11001 gets a _0 or _1 suffix from the flag; 10061 has no suffix either way. A key
    // without a built-in text gives an empty string.
    EXPECT_EQ(ConnectionErrorKey(11001, false), "ERRCON_11001_0");
    EXPECT_EQ(ConnectionErrorKey(11001, true), "ERRCON_11001_1");
    EXPECT_EQ(ConnectionErrorKey(10061, true), "ERRCON_10061");
    EXPECT_EQ(ConnectionErrorDefaultText("ERRCON_10061"),
              "#10061: Соединение было отклонено удаленным устройством!");
    EXPECT_EQ(ConnectionErrorDefaultText("ERRCON_11001_1"),
              "#11001: Адрес устройства или прокси-сервера указан неверно!");
    EXPECT_EQ(ConnectionErrorDefaultText("ERRCON_407"), "");
}

// Equal ignores case in the host and the user name, Cyrillic letters included, but compares the
// password exactly. A null argument makes Equal return false and makes Assign throw.
TEST(HubConnecOptions, EqualIgnoresCaseOfHostAndUserNotOfPassword) {
    THubConnecOptions a;
    a.FEnabled = true;
    a.FHost = "Hub.Example";
    a.FPort = 443;
    a.FUsername = "Админ";
    a.FPassword = "Secret";
    THubConnecOptions b;
    b.Assign(&a);
    EXPECT_TRUE(a.Equal(&b));
    b.FHost = "hub.example";
    b.FUsername = "админ";
    EXPECT_TRUE(a.Equal(&b));
    b.FPassword = "secret";
    EXPECT_FALSE(a.Equal(&b));
    EXPECT_FALSE(a.Equal(nullptr));
    EXPECT_THROW(a.Assign(nullptr), std::invalid_argument);
    a.Clear();
    EXPECT_FALSE(a.FEnabled);
    EXPECT_EQ(a.FPort, 0);
    EXPECT_TRUE(a.FHost.empty() && a.FUsername.empty() && a.FPassword.empty());
}
