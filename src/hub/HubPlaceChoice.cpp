/*
 * Picks one device entry per (line, console, address) place by ranking every entry and keeping the
 * highest-ranked one per place in a hash map.
 */
#include "hub/HubPlaceChoice.h"

#include <cstdint>
#include <unordered_map>

namespace {

struct TPlace {
    std::int32_t Line;
    std::int32_t Master;
    std::int32_t Address;
    bool operator==(const TPlace&) const = default;
};

struct TPlaceHash {
    std::size_t operator()(const TPlace& p) const {
        const auto line = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Line));
        const auto master = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Master));
        const auto address = static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Address));
        // Line and address fill separate halves of 64 bits, and the master is multiplied before
        // mixing. Negative ids such as master -1 hash through their unsigned bit pattern.
        return std::hash<std::uint64_t>()((line << 32 | address) ^
                                          (master * 0x9E3779B97F4A7C15ULL));
    }
};

} // namespace

std::unordered_set<const THubDevType*>
ChooseShownEntries(const std::vector<std::unique_ptr<THubDevType>>& list,
                   const THubShownAtPlace& shownNow) {
    struct TCandidate {
        const THubDevType* Entry;
        int Rank;
    };
    std::unordered_map<TPlace, TCandidate, TPlaceHash> best;
    best.reserve(list.size());
    for (const auto& entry : list) {
        // An active entry ranks 2 and a lost one 0, plus 1 when the tree shows it there now, so
        // the order is active-shown 3, active 2, lost-shown 1, lost 0.
        const int rank = (IsLostState(entry->dState) ? 0 : 2) + (shownNow(*entry) ? 1 : 0);
        const TPlace place{entry->bus, entry->master, entry->Addr};
        const auto [at, added] = best.try_emplace(place, TCandidate{entry.get(), rank});
        // Only a strictly higher rank replaces the holder, so among equal ranks the first listed
        // entry keeps the place.
        if (!added && rank > at->second.Rank) {
            at->second = TCandidate{entry.get(), rank};
        }
    }
    std::unordered_set<const THubDevType*> shown;
    shown.reserve(best.size());
    for (const auto& [place, candidate] : best) {
        shown.insert(candidate.Entry);
    }
    return shown;
}
