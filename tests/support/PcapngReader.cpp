#include "support/PcapngReader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

template <class T> T Get(const std::vector<std::uint8_t>& b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

// Options from `at` to `end`: code, length, value padded to four bytes, up to opt_endofopt.
template <class F>
bool ReadOptions(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end, F&& take,
                 std::string& error) {
    while (at + 4 <= end) {
        const auto code = Get<std::uint16_t>(b, at);
        const auto length = Get<std::uint16_t>(b, at + 2);
        if (code == 0) {
            return true;
        }
        if (at + 4 + length > end) {
            error = "option " + std::to_string(code) + " runs past its block";
            return false;
        }
        take(code, b.data() + at + 4, length);
        at += 4 + ((length + 3u) & ~3u);
    }
    return at == end; // options may end without opt_endofopt only at the block end
}

} // namespace

std::optional<TPcapngFile> ReadPcapng(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    TPcapngFile file;
    std::size_t at = 0;
    bool first = true;
    while (at < b.size()) {
        if (at + 12 > b.size()) {
            error = "a block header is cut off at " + std::to_string(at);
            return std::nullopt;
        }
        const auto type = Get<std::uint32_t>(b, at);
        const auto total = Get<std::uint32_t>(b, at + 4);
        if (total < 12 || total % 4 != 0 || at + total > b.size()) {
            error = "bad block length " + std::to_string(total) + " at " + std::to_string(at);
            return std::nullopt;
        }
        if (Get<std::uint32_t>(b, at + total - 4) != total) {
            error = "the trailing length of the block at " + std::to_string(at) + " differs";
            return std::nullopt;
        }
        const std::size_t body = at + 8;
        const std::size_t end = at + total - 4;
        if (first != (type == 0x0A0D0D0A)) {
            error = first ? "the file does not begin with a section header"
                          : "a second section is not read here";
            return std::nullopt;
        }
        if (type == 0x0A0D0D0A) {
            if (end - body < 16 || Get<std::uint32_t>(b, body) != 0x1A2B3C4D) {
                error = "no byte-order magic in the section header";
                return std::nullopt;
            }
            file.Major = Get<std::uint16_t>(b, body + 4);
            file.Minor = Get<std::uint16_t>(b, body + 6);
            if (!ReadOptions(
                    b, body + 16, end,
                    [&](std::uint16_t code, const std::uint8_t* v, std::size_t n) {
                        if (code == 4) {
                            file.Application.assign(reinterpret_cast<const char*>(v), n);
                        }
                    },
                    error)) {
                return std::nullopt;
            }
        } else if (type == 1) {
            if (end - body < 8) {
                error = "short interface description";
                return std::nullopt;
            }
            TPcapngInterface itf;
            itf.LinkType = Get<std::uint16_t>(b, body);
            if (!ReadOptions(
                    b, body + 8, end,
                    [&](std::uint16_t code, const std::uint8_t* v, std::size_t n) {
                        if (code == 2) {
                            itf.Name.assign(reinterpret_cast<const char*>(v), n);
                        } else if (code == 9 && n == 1) {
                            itf.TsResolution = v[0];
                        }
                    },
                    error)) {
                return std::nullopt;
            }
            file.Interfaces.push_back(itf);
        } else if (type == 6) {
            if (end - body < 20) {
                error = "short enhanced packet block";
                return std::nullopt;
            }
            TPcapngPacket p;
            p.Interface = Get<std::uint32_t>(b, body);
            if (p.Interface >= file.Interfaces.size()) {
                error = "a packet names interface " + std::to_string(p.Interface);
                return std::nullopt;
            }
            p.Timestamp = (std::uint64_t{Get<std::uint32_t>(b, body + 4)} << 32) |
                          Get<std::uint32_t>(b, body + 8);
            const auto captured = Get<std::uint32_t>(b, body + 12);
            p.OriginalLength = Get<std::uint32_t>(b, body + 16);
            const std::size_t data = body + 20;
            const std::size_t padded = (captured + 3u) & ~std::size_t{3};
            if (data + padded > end || captured > p.OriginalLength) {
                error = "packet data runs past its block";
                return std::nullopt;
            }
            p.Bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(data),
                           b.begin() + static_cast<std::ptrdiff_t>(data + captured));
            if (!ReadOptions(
                    b, data + padded, end,
                    [&](std::uint16_t code, const std::uint8_t* v, std::size_t n) {
                        if (code == 2 && n == 4) {
                            std::uint32_t f;
                            std::memcpy(&f, v, 4);
                            p.Flags = f;
                        } else if (code == 1) {
                            p.Comments.emplace_back(reinterpret_cast<const char*>(v), n);
                        }
                    },
                    error)) {
                return std::nullopt;
            }
            file.Packets.push_back(std::move(p));
        }
        first = false;
        at += total;
    }
    if (first) {
        error = "empty file";
        return std::nullopt;
    }
    return file;
}
