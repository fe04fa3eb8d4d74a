#pragma once
// What the hub dialog tells the user when its connect test has ended: nothing (the test
// passed), an error box, or the question whether to trust the hub's certificate; and
// which field gets the focus afterwards.

#include "hub/HubConfigTypes.h"
#include "hub/HubErrorTexts.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class TLangContainer;

enum EHubDialogField : std::uint8_t { hdfNone, hdfHost, hdfPort, hdfLogin };

struct THubTestOutcome {
    THubTryConnectResult Result = htcrUnknown;
    std::uint32_t ErrorCode = 0;
    std::string ErrorText;
    EHubTypes HubType = htKT80Hub;
    bool ProxyUsed = false;
};

struct THubTestMessage {
    enum EKind : std::uint8_t { None, Error, Question } Kind = None;
    std::string Text;
    EHubDialogField Focus = hdfNone;
};

// `texts`: the hub dialog's container; `translate` gives the text of a connection error
// code (empty when there is none). `host` is the host tested; `edit`: the dialog edits a
// hub (its host cannot be changed, so the focus goes to the port).
THubTestMessage HubTestMessage(const THubTestOutcome& outcome, const std::string& host, bool edit,
                               const TLangContainer& texts,
                               const std::function<std::string(std::uint32_t, bool)>& translate);

// The format's "%s" in order replaced by the arguments; a "%s" without one stays.
std::string FillPlaceholders(std::string format, std::initializer_list<std::string> args);
