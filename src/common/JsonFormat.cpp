/*
 * Lays out JSON with one element per line in two passes. The first splits the text into lines
 * while tracking whether it is inside a string. The second trims each line and indents it by the
 * nesting depth it stands at.
 */
#include "common/JsonFormat.h"

#include "common/TextUtils.h"

#include <vector>

std::string FormatJsonText(std::string_view aJSON, int aIndent) {
    // Breaks go before every bracket and after every comma, but only outside strings, so
    // that texts holding brackets, commas or escaped quotes come through unchanged.
    std::vector<std::string> lines(1);
    std::vector<int> levelChange(1, 0); // per line: closing (-) and opening (+) brackets
    // Each bracket starts its own line as that line's first character, so a line holds at most one
    // bracket and these entries are only 0 or 1.
    std::vector<int> closing(1, 0);
    bool inString = false;
    bool escaped = false;
    auto newLine = [&] {
        lines.emplace_back();
        levelChange.push_back(0);
        closing.push_back(0);
    };
    for (const char c : aJSON) {
        if (inString) {
            lines.back() += c;
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            lines.back() += c;
            break;
        case '[':
        case '{':
            newLine();
            lines.back() += c;
            levelChange.back() = 1;
            break;
        case ']':
        case '}':
            newLine();
            lines.back() += c;
            closing.back() = 1;
            break;
        case ',':
            lines.back() += c;
            newLine();
            break;
        // Line breaks already in the text outside strings only end a line; they are not copied.
        case '\r':
        case '\n':
            newLine();
            break;
        default:
            lines.back() += c;
        }
    }
    auto trim = [](const std::string& s) { return std::string(TrimBlanks(s)); };
    std::string out;
    int level = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line.empty()) {
            continue;
        }
        // A closing bracket is outdented on its own line, while an opening one indents only the
        // lines after it. With aIndent 2, {"a":[1,2]} gives {"a": at 0, [1, at 2, 2 at 4, ] at 2
        // and } at 0.
        level -= closing[i];
        const std::int64_t spaces = static_cast<std::int64_t>(aIndent) * level;
        if (spaces > 0) {
            out.append(static_cast<std::size_t>(spaces), ' ');
        }
        out += line;
        out += "\r\n";
        level += levelChange[i];
    }
    return out;
}
