/*
 * Builds the text of the box shown when a data source reports an error. The not-a-hub error id
 * takes the not-a-hub format, filled with the error text and the hub type name. Any other error is
 * classified by ClassifyConnectionError, and the translation of its code is used, or the raw error
 * text when that translation is blank. The source name is put before it, and the connection hint
 * after it for a bad-server result.
 */
#include "ui/zones/AdapterErrorText.h"

#include "hub/HubErrorTexts.h"

#include <algorithm>

namespace {

// True for an empty string too, since all_of holds on an empty range; '\t'..'\r' covers tab,
// newline, vertical tab, form feed and carriage return.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The format's "%s" in order replaced by the arguments.
std::string FormatStrings(std::string format, const std::string& first, const std::string& second) {
    // Only two arguments are used, each for the first "%s" left. With two arguments, "a %s b %s c
    // %s" gives "a x b y c %s", and a format with one "%s" leaves the second argument unused.
    for (const std::string* arg : {&first, &second}) {
        const std::size_t at = format.find("%s");
        if (at == std::string::npos) {
            break;
        }
        format.replace(at, 2, *arg);
    }
    return format;
}

} // namespace

std::string AdapterErrorText(const TAdapterErrorInput& in, const std::string& notHubFormat,
                             const std::function<std::string(std::uint32_t)>& translate,
                             const std::string& connectionHint) {
    if (in.ErrorId == NotAHubErrorId) {
        if (in.HubTypeName) {
            return FormatStrings(notHubFormat, in.ErrorText, *in.HubTypeName);
        }
        // Without a hub type name the raw id and text are joined by a colon, e.g. id 56 and "bad
        // device" give "56:bad device".
        return std::to_string(in.ErrorId) + ":" + in.ErrorText;
    }
    THTTPConnectionResult result;
    ClassifyConnectionError(in.ErrorText, result);
    std::string text = translate(result.ErrorCode);
    if (Blank(text)) {
        text = in.ErrorText;
    }
    if (in.SourceName) {
        // The source name stands on its own line, separated by "\r".
        text = *in.SourceName + ":\r" + text;
    }
    // Only an htcrBadServer result gets the hint, and only when the hint has visible characters.
    if (result.ConnectionResult == htcrBadServer && !Blank(connectionHint)) {
        text += "\r\r" + connectionHint;
    }
    return text;
}
