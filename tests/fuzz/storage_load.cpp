// The storage loader on arbitrary deciphered bytes: first byte even -> a length header and
// zlib stream, odd -> the JSON document itself. Loading and the lookups afterwards never
// crash; the only exception allowed out of a lookup is the block-version assertion.
#include "common/AssertionFailure.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool container = (data[0] & 1) == 0;
    std::string document;
    if (container) {
        const auto inflated = InflateStorageDocument(data + 1, size - 1);
        if (!inflated) {
            return 0;
        }
        document = *inflated;
    } else {
        document.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    TStorage storage;
    storage.LoadFromText(document);
    for (const auto& [type, device] : storage.Devices()) {
        for (const auto& [version, elements] : device->FVersionMap) {
            for (const auto& e : storage.GetElementList(static_cast<std::int32_t>(type),
                                                        static_cast<std::int32_t>(version))) {
                try {
                    storage.GetParamList(e.ElementType, e.ParamSetID, e.MaxCmdLevel);
                } catch (const EAssertionFailed&) {
                }
                storage.GetParamNameID(e.ElementType, e.ParamSetID);
            }
        }
    }
    (void)TStorage::FormatJSON(document, 2);
    return 0;
}
