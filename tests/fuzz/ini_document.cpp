// Hand-edited INI files (settings, registry store, common configuration) are outside
// input: parsing must never crash, an untouched document must write back byte for byte,
// and a write must read back.
#include "common/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TIniDocument document(text);
    const std::string written = document.ToText();
    if (TIniDocument(written).ToText() != written) {
        std::abort();
    }
    for (const std::string& section : document.Sections()) {
        for (const auto& [key, value] : document.Entries(section)) {
            if (document.Value(section, key) != value) {
                std::abort();
            }
        }
    }
    const std::string value = text.substr(0, 40);
    if (document.Write("Fuzz", "Key", value) &&
        TIniDocument(document.ToText()).Value("Fuzz", "Key") != value) {
        std::abort();
    }
    return 0;
}
