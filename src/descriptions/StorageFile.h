#pragma once
// The storage file "zonari.bin" from the outside in: RC5-32/12 over the whole file (a
// final remainder of fewer than 8 bytes plain), then an 8-byte little-endian length N of
// the document, then a zlib stream that inflates to at least N bytes of JSON.

#include "descriptions/DescriptionKeys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRC5W32;
class TStorage;

// The deciphered file (length header and zlib stream) to the JSON document; nothing when
// the header is missing, the stream is broken or yields fewer bytes than announced.
std::optional<std::string> InflateStorageDocument(const std::uint8_t* data, std::size_t size);

// The whole enciphered file to the JSON document.
std::optional<std::string> UnpackStorageFile(std::vector<std::uint8_t> file, const TRC5W32& cipher);

// The JSON document to the enciphered file (best compression).
std::vector<std::uint8_t> PackStorageFile(std::string_view document, const TRC5W32& cipher);

// Reads, deciphers, inflates and loads the file into the storage. False on any failure.
bool LoadStorageFile(const std::string& path, TStorage& storage,
                     std::string_view keyText = DefaultStorageKeyText);
