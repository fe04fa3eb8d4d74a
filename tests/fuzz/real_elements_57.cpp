// T57Element.ParseAnswer on arbitrary answers and command parameters.
#include "RowFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRow<T57Element>(data, size);
}
