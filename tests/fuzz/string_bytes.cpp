// Byte string operations on arbitrary input never touch memory outside the buffer.
#include "common/StringBytes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TStringBytes a(std::span<const std::uint8_t>(data, size));
    TStringBytes b = TStringBytes::FromShortString(std::span<const std::uint8_t>(data, size));
    TStringBytes c = a + b;
    if (size > 2) {
        c.Delete(data[0], data[1]);
        (void)c[data[2]];
    }
    return c.Size() <= TStringBytes::MaxSize ? 0 : 1;
}
