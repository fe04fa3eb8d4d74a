#include "descriptions/StorageFile.h"

#include "descriptions/RC5.h"
#include "descriptions/StorageStructs.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <zlib.h>

namespace {

constexpr std::size_t HeaderSize = 8;

} // namespace

std::optional<std::string> InflateStorageDocument(const std::uint8_t* data, std::size_t size) {
    if (size < HeaderSize) {
        return std::nullopt;
    }
    // Only the low 32 bits of the length are used.
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        length |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    }

    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK) {
        return std::nullopt;
    }
    z.next_in = const_cast<Bytef*>(data + HeaderSize);
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(size - HeaderSize, 0x7FFFFFFF));

    // The buffer grows with what the stream really yields, so a header that announces
    // gigabytes costs nothing until the data is there.
    std::string document;
    constexpr std::size_t Chunk = 1 << 20;
    int rc = Z_OK;
    while (document.size() < length) {
        const std::size_t have = document.size();
        const std::size_t want = std::min<std::size_t>(Chunk, length - have);
        document.resize(have + want);
        z.next_out = reinterpret_cast<Bytef*>(document.data() + have);
        z.avail_out = static_cast<uInt>(want);
        rc = inflate(&z, Z_NO_FLUSH);
        document.resize(have + want - z.avail_out);
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc != Z_OK) {
            break;
        }
    }
    inflateEnd(&z);
    if (document.size() < length) {
        return std::nullopt;
    }
    return document;
}

std::optional<std::string> UnpackStorageFile(std::vector<std::uint8_t> file,
                                             const TRC5W32& cipher) {
    cipher.Decrypt(file);
    return InflateStorageDocument(file.data(), file.size());
}

std::vector<std::uint8_t> PackStorageFile(std::string_view document, const TRC5W32& cipher) {
    if (document.size() > 0xFFFFFFFFu) {
        throw std::length_error("storage document larger than 4 GiB");
    }
    uLongf bound = compressBound(static_cast<uLong>(document.size()));
    std::vector<std::uint8_t> file(HeaderSize + bound);
    const std::uint64_t length = document.size();
    for (std::size_t i = 0; i < HeaderSize; ++i) {
        file[i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    if (compress2(file.data() + HeaderSize, &bound, reinterpret_cast<const Bytef*>(document.data()),
                  static_cast<uLong>(document.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    file.resize(HeaderSize + bound);
    cipher.Encrypt(file);
    return file;
}

bool LoadStorageFile(const std::string& path, TStorage& storage, std::string_view keyText) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return false;
        }
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        if (in.bad()) {
            return false;
        }
        const auto cipher = TRC5W32::FromText(keyText, DescriptionCipherRounds);
        const auto document = UnpackStorageFile(std::move(file), cipher);
        return document && storage.LoadFromText(*document);
    } catch (...) {
        return false;
    }
}
