// Language files come from disk and may be anything: the parser either refuses them or
// gives data that writes back and parses to the same texts.
#include "support/LangFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseLangFile(text);
    if (!parsed) {
        return 0;
    }
    const auto again = ParseLangFile(WriteLangFile(*parsed));
    if (!again || again->Languages != parsed->Languages ||
        again->Containers.size() != parsed->Containers.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < parsed->Containers.size(); ++i) {
        const TLangEntries& a = parsed->Containers[i].second;
        const TLangEntries& b = again->Containers[i].second;
        for (std::size_t k = 0; k < LangEntryKindCount; ++k) {
            const auto kind = static_cast<ELangEntryKind>(k);
            if (a.Entries(kind).size() != b.Entries(kind).size()) {
                std::abort();
            }
            for (const auto& [folded, entry] : a.Entries(kind)) {
                for (std::size_t lang = 1; lang <= parsed->Languages.size(); ++lang) {
                    if (a.Text(kind, entry.Key, static_cast<int>(lang)) !=
                        b.Text(kind, entry.Key, static_cast<int>(lang))) {
                        std::abort();
                    }
                }
            }
        }
    }
    return 0;
}
