/*
 * Converts the catalogue's bar-separated list of names and patterns into Qt's filter string. It
 * splits on '|', takes the parts in pairs, turns ';' into spaces in each pattern list and joins
 * the pairs with ";;".
 */
#include "ui/zones/FileFilter.h"

#include <vector>

std::string DialogFileFilter(const std::string& pairs) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // Empty parts are kept, so the pairing goes by position; an empty input gives one empty part
    // and then an empty result.
    while (true) {
        const std::size_t bar = pairs.find('|', pos);
        parts.push_back(
            pairs.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (bar == std::string::npos) {
            break;
        }
        pos = bar + 1;
    }
    std::string result;
    // A trailing name without patterns is dropped: "Json|*.json|Odd" gives "Json (*.json)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        // Several patterns are separated by ";" in the catalogue, by spaces in Qt.
        for (char& c : patterns) {
            if (c == ';') {
                c = ' ';
            }
        }
        if (!result.empty()) {
            result += ";;";
        }
        result += parts[i] + " (" + patterns + ")";
    }
    return result;
}
