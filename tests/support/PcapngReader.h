#pragma once
// Reads a pcapng file back, checking its block structure as the format lays it down: each
// block's total length at its start and end agree, is a multiple of four and fits the
// file; the section header carries the byte-order magic; packets refer to a described
// interface. Only what the program writes is understood: one section in the machine's
// byte order, interface descriptions and enhanced packets (other blocks are skipped).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TPcapngInterface {
    std::uint16_t LinkType = 0;
    std::string Name;     // if_name
    int TsResolution = 6; // if_tsresol (power of ten)
};

struct TPcapngPacket {
    std::uint32_t Interface = 0;
    std::uint64_t Timestamp = 0; // in the interface's resolution
    std::vector<std::uint8_t> Bytes;
    std::uint32_t OriginalLength = 0;
    std::optional<std::uint32_t> Flags; // epb_flags
    std::vector<std::string> Comments;  // opt_comment, in file order
};

struct TPcapngFile {
    std::string Application; // shb_userappl
    std::uint16_t Major = 0, Minor = 0;
    std::vector<TPcapngInterface> Interfaces;
    std::vector<TPcapngPacket> Packets;
};

// The file's content, or nothing with the reason in `error`.
std::optional<TPcapngFile> ReadPcapng(const std::string& path, std::string& error);
