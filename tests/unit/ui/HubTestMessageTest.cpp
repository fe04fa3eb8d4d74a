// What the hub dialog says after its connect test, per outcome, and where the focus goes.

#include "ui/hubdialogs/HubTestMessage.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "ui/hubdialogs/HubDialogTexts.h"

#include <gtest/gtest.h>

namespace {

// Each case passes an outcome, the host "hub.lan" and the add or edit mode to HubTestMessage, then
// checks the message kind, its text and the field that gets focus.
TEST(HubTestMessage, EveryOutcomeHasItsTextAndFocus) {
    TLangDispatcher plain;
    // The expected texts in the table are those of the hub dialog container from a plain
    // dispatcher.
    const TLangContainer& texts = HubDialogLang(plain);
    // A connection error text for 10061 only; the proxy flag picks another.
    const auto translate = [](std::uint32_t code, bool proxy) -> std::string {
        if (code != 10061) {
            return {};
        }
        return proxy ? "refused (proxy)" : "refused";
    };
    struct TCase {
        const char* Name;
        THubTestOutcome Outcome;
        bool Edit;
        THubTestMessage::EKind Kind;
        std::string Text;
        EHubDialogField Focus;
    };
    // A connection error shows the translated text for code 10061 and falls back to the outcome's
    // own text when the translator returns empty (502). It focuses the host in add mode and the
    // port in edit mode. A bad login focuses the login field. A wrong device names the host and
    // the hub type carried in the outcome. A proxy 407 has its own text, while other proxy errors
    // use the unknown-error text. Only the certificate outcome is a question.
    const TCase cases[] = {
        {"passed", {htcrOK, 0, "", htKT80Hub, false}, false, THubTestMessage::None, "", hdfNone},
        {"refused",
         {htcrBadServer, 10061, "Connection refused", htKT80Hub, false},
         false,
         THubTestMessage::Error,
         "Ошибка подключения к устройству:\r\nrefused",
         hdfHost},
        {"refused behind a proxy, edit",
         {htcrBadServer, 10061, "x", htKT80Hub, true},
         true,
         THubTestMessage::Error,
         "Ошибка подключения к устройству:\r\nrefused (proxy)",
         hdfPort},
        {"no text for the code",
         {htcrBadServer, 502, "bad gateway", htKT80Hub, false},
         false,
         THubTestMessage::Error,
         "Ошибка подключения к устройству:\r\nbad gateway",
         hdfHost},
        {"rpc",
         {htcrBadRPC, 0, "(-32601) no such method", htKT80Hub, false},
         true,
         THubTestMessage::Error,
         "Ошибка RPC-обмена:\r\n(-32601) no such method",
         hdfNone},
        {"login",
         {htcrBadLogin, 0, "Incorrect input value", htKT80Hub, false},
         true,
         THubTestMessage::Error,
         "Логин или пароль оператара указаны неверно!",
         hdfLogin},
        {"ssl",
         {htcrBadSSL, 0, "SSL library not loaded!", htKT80Hub, false},
         false,
         THubTestMessage::Error,
         "Ошибка SSL:\r\nSSL library not loaded!",
         hdfNone},
        {"not a hub",
         {htcrBadDevice, 0, "KT50-ETH", htKT80Hub, false},
         false,
         THubTestMessage::Error,
         "Устройство по адресу [hub.lan] не является \"KT80-HUB\"!",
         hdfHost},
        {"not a hub, edit",
         {htcrBadDevice, 0, "KT50-ETH", htKT80Web, false},
         true,
         THubTestMessage::Error,
         "Устройство по адресу [hub.lan] не является \"KT80-WEB\"!",
         hdfPort},
        {"proxy login",
         {htcrBadProxy, 407, "Proxy Authentication Required", htKT80Hub, true},
         false,
         THubTestMessage::Error,
         "Прокси-сервер отклонил имя пользователя или пароль.",
         hdfNone},
        {"proxy other",
         {htcrBadProxy, 0, "proxy says no", htKT80Hub, true},
         false,
         THubTestMessage::Error,
         "Неизвестная ошибка:\r\nproxy says no",
         hdfNone},
        {"unknown",
         {htcrUnknown, 0, "odd", htKT80Hub, false},
         false,
         THubTestMessage::Error,
         "Неизвестная ошибка:\r\nodd",
         hdfNone},
        {"certificate",
         {htcrSSLCertAsk, 3, "AA:BB", htKT80Hub, false},
         false,
         THubTestMessage::Question,
         "Ошибка SSL:\r\nСертификат опросчика не является доверенным.\r\nДоверять этому "
         "сертификату для данного хоста и порта?",
         hdfNone},
    };
    // Every case uses the same texts and translator, and its Name labels any failure.
    for (const TCase& c : cases) {
        const THubTestMessage message =
            HubTestMessage(c.Outcome, "hub.lan", c.Edit, texts, translate);
        EXPECT_EQ(message.Kind, c.Kind) << c.Name;
        EXPECT_EQ(message.Text, c.Text) << c.Name;
        EXPECT_EQ(message.Focus, c.Focus) << c.Name;
    }
}

// FillPlaceholders replaces each "%s" from left to right with the next value. Extra values are
// ignored, and a placeholder left without a value stays "%s".
TEST(HubTestMessage, PlaceholdersAreFilledInOrderOnce) {
    EXPECT_EQ(FillPlaceholders("[%s] is not \"%s\"", {"a", "b"}), "[a] is not \"b\"");
    // A value holding "%s" is not filled again.
    EXPECT_EQ(FillPlaceholders("%s and %s", {"%s", "x"}), "%s and x");
    EXPECT_EQ(FillPlaceholders("only %s", {"one", "two"}), "only one");
    EXPECT_EQ(FillPlaceholders("%s and %s", {"one"}), "one and %s");
}

} // namespace
