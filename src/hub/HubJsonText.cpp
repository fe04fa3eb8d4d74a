/*
 * Escapes and unescapes the login's hash and salt by chained whole-string passes, each built by
 * ReplaceAll from left-to-right, non-overlapping matches.
 */
#include "hub/HubJsonText.h"

namespace {

// Copies the stretches between matches and each replacement into a fresh string. Scanning resumes
// after the match, so a replacement that contains the searched text is not searched again: "\"
// becomes "\\" once per backslash.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) {
            result.append(text, pos, std::string::npos);
            return result;
        }
        result.append(text, pos, hit - pos);
        result.append(to);
        pos = hit + from.size();
    }
}

} // namespace

std::string JsonEscape(std::string_view text) {
    std::string result(text);
    // Backslashes are doubled first, so the backslashes added by the later passes stay single.
    result = ReplaceAll(std::move(result), "\\", "\\\\");
    result = ReplaceAll(std::move(result), "\"", "\\\"");
    result = ReplaceAll(std::move(result), "\b", "\\b");
    result = ReplaceAll(std::move(result), "\f", "\\f");
    result = ReplaceAll(std::move(result), "\n", "\\n");
    result = ReplaceAll(std::move(result), "\r", "\\r");
    result = ReplaceAll(std::move(result), "\t", "\\t");
    return result;
}

std::string JsonUnescape(std::string_view text) {
    std::string result(text);
    result = ReplaceAll(std::move(result), "\\\"", "\"");
    result = ReplaceAll(std::move(result), "\\\\", "\\");
    result = ReplaceAll(std::move(result), "\\b", "\b");
    result = ReplaceAll(std::move(result), "\\f", "\f");
    result = ReplaceAll(std::move(result), "\\n", "\n");
    result = ReplaceAll(std::move(result), "\\r", "\r");
    result = ReplaceAll(std::move(result), "\\t", "\t");
    return ReplaceAll(std::move(result), "\\", "");
}
