#pragma once
// A capture file in the pcapng format: one section header block, one interface
// description block of a given link type with microsecond timestamps, and an enhanced
// packet block per frame with its direction in the flags option and, when given, a
// comment option. Blocks are written in
// the machine's byte order, which the section header's byte-order magic tells readers.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

class TPcapngWriter {
public:
    // The first of the link types set aside for private use.
    static constexpr std::uint16_t LinkTypeUser0 = 147;

    TPcapngWriter() = default;
    ~TPcapngWriter();
    TPcapngWriter(const TPcapngWriter&) = delete;
    TPcapngWriter& operator=(const TPcapngWriter&) = delete;

    // Creates the file and writes the section header and interface blocks; false when the
    // file cannot be written. `application` and `interfaceName` go into their options.
    bool Open(const std::string& path, std::uint16_t linkType, const std::string& application,
              const std::string& interfaceName);
    // One frame: wall-clock time in microseconds since 1970-01-01 UTC; inbound = read
    // from the line, else written to it. A non-empty `comment` (UTF-8) goes into the
    // packet's comment option.
    bool Write(std::int64_t wallUs, std::span<const std::uint8_t> bytes, bool inbound,
               std::string_view comment = {});
    // Flushes what was written so far to the file.
    bool Flush();
    void Close();
    bool IsOpen() const { return FFile != nullptr; }

private:
    bool WriteBlock(std::uint32_t type, const std::string& body);

    std::FILE* FFile = nullptr;
    bool FFailed = false;
};
