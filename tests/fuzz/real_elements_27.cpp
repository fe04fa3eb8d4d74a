// T27Element.ParseAnswer on arbitrary answers and command parameters.
#include "RowFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRow<T27Element>(data, size);
}
