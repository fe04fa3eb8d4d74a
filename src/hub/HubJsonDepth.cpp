/*
 * Measures how deeply arrays and objects nest in a single pass that tracks only whether it is
 * inside a string. ParseHubJson uses that count to refuse an over-deep hub text before the
 * recursive parser sees it.
 */
#include "hub/HubJsonDepth.h"

std::size_t JsonNestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A lone backslash at the very end moves i past the end, and the loop simply stops.
            if (c == '\\') {
                ++i; // the escaped character, a quote included
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) {
                    // Returning at limit+1 is enough for the caller's > test: with limit 32, the
                    // scan stops at the 33rd opener without reading the rest.
                    return deepest;
                }
            }
            break;
        case ']':
        case '}':
            // An unmatched closer is ignored rather than wrapping the unsigned depth below zero.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return deepest;
}

std::string HubJsonTooDeepText() {
    return "the hub sent a message nested deeper than " + std::to_string(HubJsonMaxDepth) +
           " levels";
}

nlohmann::json ParseHubJson(std::string_view text) {
    if (JsonNestingDepth(text) > HubJsonMaxDepth) {
        throw EHubJsonTooDeep();
    }
    return nlohmann::json::parse(text);
}
