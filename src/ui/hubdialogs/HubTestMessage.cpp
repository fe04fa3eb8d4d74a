/*
 * Turns the outcome of the hub dialog's connect test into what the user should see: no message, an
 * error, or a trust question, plus the field to focus. Texts come from the hub dialog's container.
 * Errors that carry details get them spliced into the container's "%s" formats by
 * FillPlaceholders.
 */
#include "ui/hubdialogs/HubTestMessage.h"

#include "support/LangContainer.h"

// Each argument replaces the next "%s" after the previous replacement. For example, "a %s b %s"
// with {"x"} gives "a x b %s". Extra arguments beyond the last "%s" are dropped.
std::string FillPlaceholders(std::string format, std::initializer_list<std::string> args) {
    std::size_t from = 0;
    for (const std::string& arg : args) {
        const std::size_t at = format.find("%s", from);
        if (at == std::string::npos) {
            break;
        }
        format.replace(at, 2, arg);
        // The search resumes after the inserted text, so a "%s" inside an argument is kept
        // literally and never filled by a later argument.
        from = at + arg.size();
    }
    return format;
}

THubTestMessage HubTestMessage(const THubTestOutcome& outcome, const std::string& host, bool edit,
                               const TLangContainer& texts,
                               const std::function<std::string(std::uint32_t, bool)>& translate) {
    const auto text = [&texts](const char* key) { return texts.Text(LEK_String, key); };
    // In edit mode the host cannot be changed, so host-related errors put the focus on the port
    // instead.
    const EHubDialogField where = edit ? hdfPort : hdfHost;
    switch (outcome.Result) {
    case htcrOK:
        return {};
    case htcrBadServer: {
        // The translator may be empty, or may know no text for the code; both cases fall back to
        // the test's own error text.
        std::string reason = translate ? translate(outcome.ErrorCode, outcome.ProxyUsed) : "";
        if (reason.empty()) {
            reason = outcome.ErrorText;
        }
        return {THubTestMessage::Error, FillPlaceholders(text("IDS_CONNCTERR"), {reason}), where};
    }
    case htcrBadRPC:
        return {THubTestMessage::Error, FillPlaceholders(text("IDS_RPCERR"), {outcome.ErrorText}),
                hdfNone};
    case htcrBadLogin:
        return {THubTestMessage::Error, text("IDS_LOGINERR"), hdfLogin};
    case htcrBadSSL:
        return {THubTestMessage::Error, FillPlaceholders(text("IDS_SSLERR"), {outcome.ErrorText}),
                hdfNone};
    case htcrBadDevice:
        return {THubTestMessage::Error,
                FillPlaceholders(text("IDS_IS_NOT_HUB"), {host, HubTypeName(outcome.HubType)}),
                where};
    case htcrBadProxy:
        // 407 is HTTP's "Proxy Authentication Required", so the user gets the specific proxy login
        // message rather than a generic error.
        if (outcome.ErrorCode == 407) {
            return {THubTestMessage::Error, text("IDS_PROXY_AUTH"), hdfNone};
        }
        return {THubTestMessage::Error,
                FillPlaceholders(text("IDS_UNKNOWNERR"), {outcome.ErrorText}), hdfNone};
    // Only a plain question. The dialog itself builds the fuller one, with the certificate
    // details, through HubTrustQuestion.
    case htcrSSLCertAsk:
        return {THubTestMessage::Question,
                FillPlaceholders(text("IDS_SSLERR"), {text("IDS_SSLCERTERR")}), hdfNone};
    case htcrUnknown:
    default:
        return {THubTestMessage::Error,
                FillPlaceholders(text("IDS_UNKNOWNERR"), {outcome.ErrorText}), hdfNone};
    }
}
