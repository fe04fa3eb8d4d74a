#include "report/StateKinds.h"

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

TStateKinds::TStateKinds(const TStateTables& tables) {
    for (const TStateGroup& group : tables.Groups()) {
        for (const TStatusElm& state : group.States) {
            const std::string type = Utf8ToLower(state.EvType);
            const bool attention = type == "alarm" || type == "fault";
            auto [it, added] = FNames.emplace(Utf8ToUpper(state.Name), attention);
            if (!added) {
                it->second = it->second || attention;
            }
        }
    }
}

EStateKind TStateKinds::Of(std::string_view text) const {
    if (Trim(text).empty()) {
        return EStateKind::NotAState;
    }
    bool attention = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = Trim(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const auto it = FNames.find(Utf8ToUpper(part));
        if (it == FNames.end()) {
            return EStateKind::NotAState;
        }
        attention = attention || it->second;
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return attention ? EStateKind::Attention : EStateKind::Normal;
}
